# Makes the German locale de_DE.UTF-8 in DIR with localedef, from the system's locale sources (on
# Debian, the package locales), then writes DIR/made, which the build waits for, so that it is made
# once. Where it cannot be made, it writes why in DIR/why, and the build tries again next time.
#   cmake -D DIR=DIR -P german_locale.cmake
file(REMOVE ${DIR}/why)
file(MAKE_DIRECTORY ${DIR})
find_program(localedef localedef)
if(NOT localedef)
    file(WRITE ${DIR}/why "there is no localedef to make one with (on Debian, install the package locales)")
    return()
endif()
# Its input is /dev/null: it reads the compressed character map through gzip, whose input it
# inherits otherwise, and which fails where that is closed.
execute_process(COMMAND ${localedef} --no-archive -i de_DE -f UTF-8 ${DIR}/de_DE.UTF-8
    INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXISTS ${DIR}/de_DE.UTF-8/LC_NUMERIC)
    file(WRITE ${DIR}/made "")
else()
    file(WRITE ${DIR}/why "localedef could not make one (on Debian, install the package locales): it ended with ${status}: ${err}${out}")
endif()
