cmake_minimum_required(VERSION 3.25)
# Builds the help file from its sources: copies them to WORK_DIR (chmcmd
# writes beside its project), compiles them with CHMCMD and lets CHMSTAMP zero
# the build time stamps, giving OUTPUT and the digest header DIGEST_HEADER.
# The build and the test of reproducible builds both run this script.
#   -DSOURCE_DIR= -DWORK_DIR= -DCHMCMD= -DCHMSTAMP= -DOUTPUT= -DDIGEST_HEADER=

file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK_DIR})
execute_process(
    COMMAND ${CHMCMD} --no-html-scan --verbosity 0 help.hhp
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK_DIR}/help.chm)
    message(FATAL_ERROR "chmcmd failed (${result}):\n${out}")
endif()
execute_process(
    COMMAND ${CHMSTAMP} ${WORK_DIR}/help.chm ${OUTPUT} ${DIGEST_HEADER}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "chmstamp failed (${result})")
endif()
