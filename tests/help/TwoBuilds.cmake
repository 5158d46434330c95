cmake_minimum_required(VERSION 3.25)
# Builds the help file twice from scratch, a little over a second apart and
# from sources with other file times, and checks that both builds give the
# bytes whose digest the program carries.
#   -DSOURCE_DIR= -DBUILD_SCRIPT= -DCHMCMD= -DCHMSTAMP= -DICONV= -DCARRIED_DIGEST_HEADER= -DSCRATCH=

file(REMOVE_RECURSE ${SCRATCH})
set(digests)
foreach(run 1 2)
    set(sources ${SCRATCH}/sources${run})
    file(COPY ${SOURCE_DIR}/ DESTINATION ${sources})
    file(GLOB_RECURSE copied ${sources}/*)
    foreach(f IN LISTS copied)
        file(TOUCH ${f})
    endforeach()
    execute_process(
        COMMAND ${CMAKE_COMMAND}
            -DSOURCE_DIR=${sources} -DWORK_DIR=${SCRATCH}/work${run}
            -DCHMCMD=${CHMCMD} -DCHMSTAMP=${CHMSTAMP} -DICONV=${ICONV}
            -DOUTPUT=${SCRATCH}/help${run}.chm -DDIGEST_HEADER=${SCRATCH}/digest${run}.h
            -P ${BUILD_SCRIPT}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "build ${run} failed")
    endif()
    file(MD5 ${SCRATCH}/help${run}.chm digest)
    list(APPEND digests ${digest})
    # chmcmd stamps the time in seconds: the second build runs in another second.
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.2)
endforeach()

file(STRINGS ${CARRIED_DIGEST_HEADER} line REGEX "CarriedHelpDigest\\[\\]")
string(REGEX MATCH "\"([0-9a-f]+)\"" quoted "${line}")
set(carried "${CMAKE_MATCH_1}")
list(GET digests 0 first)
list(GET digests 1 second)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "two builds differ: ${first} and ${second}")
endif()
if(NOT first STREQUAL carried)
    message(FATAL_ERROR "a fresh build (${first}) is not the carried file (${carried})")
endif()
message(STATUS "help file digest ${first} on both builds and in the program")
file(REMOVE_RECURSE ${SCRATCH})
