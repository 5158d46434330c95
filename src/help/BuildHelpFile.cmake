cmake_minimum_required(VERSION 3.25)
# Builds the help file from its sources: copies them to WORK_DIR (chmcmd
# writes beside its project), compiles them with CHMCMD and lets CHMSTAMP zero
# the build time stamps, giving OUTPUT and the digest header DIGEST_HEADER.
# The build and the test of reproducible builds both run this script.
#   -DSOURCE_DIR= -DWORK_DIR= -DCHMCMD= -DCHMSTAMP= -DICONV= -DOUTPUT= -DDIGEST_HEADER=

file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK_DIR})
# Only Ninja makes the folders of a command's outputs; chmstamp writes into them.
foreach(output ${OUTPUT} ${DIGEST_HEADER})
    get_filename_component(folder ${output} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
endforeach()

# The Windows help viewer reads the contents and the index in the code page of
# the file's language (GBK for 0x0804), whatever they declare; the pages
# themselves declare UTF-8, which it honours. The sources stay UTF-8.
foreach(sitemap TOC.HHC INDEX.HHK)
    file(READ ${WORK_DIR}/${sitemap} text)
    string(REPLACE "charset=utf-8" "charset=gb2312" text "${text}")
    file(WRITE ${WORK_DIR}/${sitemap}.utf8 "${text}")
    execute_process(
        COMMAND ${ICONV} -f UTF-8 -t GBK ${WORK_DIR}/${sitemap}.utf8
        OUTPUT_FILE ${WORK_DIR}/${sitemap}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${sitemap} cannot be written in GBK")
    endif()
    file(REMOVE ${WORK_DIR}/${sitemap}.utf8)
endforeach()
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
