cmake_minimum_required(VERSION 3.25)
# Configures the project with the Makefiles generator (CMake's default, and
# what IDEs and packagers often use) and builds the help file at -j2: the
# command that makes it must belong to one target only, or make runs it
# twice at once in one work folder, and its output folder must be made.
#   -DPROJECT_DIR= -DSCRATCH= -DCXX_COMPILER= -DLAUNCHER= -DCARRIED_DIGEST_HEADER=

file(REMOVE_RECURSE ${SCRATCH})
set(options -DCHENGYING_BUILD_TESTS=OFF -DCHENGYING_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(LAUNCHER)
    list(APPEND options -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${SCRATCH} -G "Unix Makefiles" ${options}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring with Unix Makefiles failed:\n${out}")
endif()

# Each target's build.make holds its own copy of the custom commands it runs.
file(GLOB_RECURSE makefiles ${SCRATCH}/build.make)
set(owners)
foreach(makefile IN LISTS makefiles)
    file(STRINGS ${makefile} lines REGEX "BuildHelpFile\\.cmake")
    if(lines)
        list(APPEND owners ${makefile})
    endif()
endforeach()
list(LENGTH owners count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "the help file's command belongs to ${count} targets, not one:\n${owners}")
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${SCRATCH} --target help_file -j2
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the help file with make -j2 failed:\n${out}")
endif()
string(REGEX MATCHALL "Building the help file" runs "${out}")
list(LENGTH runs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "the help file was built ${count} times:\n${out}")
endif()

file(GLOB_RECURSE built ${SCRATCH}/help.chm)
list(FILTER built INCLUDE REGEX "/carried/help\\.chm$")
if(NOT built)
    message(FATAL_ERROR "no help file in the build")
endif()
file(MD5 ${built} digest)
file(STRINGS ${CARRIED_DIGEST_HEADER} line REGEX "CarriedHelpDigest\\[\\]")
string(REGEX MATCH "\"([0-9a-f]+)\"" quoted "${line}")
if(NOT digest STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "the help file of the Makefiles build (${digest}) is not the carried one (${CMAKE_MATCH_1})")
endif()
message(STATUS "help file built once with Unix Makefiles -j2, digest ${digest}")
file(REMOVE_RECURSE ${SCRATCH})
