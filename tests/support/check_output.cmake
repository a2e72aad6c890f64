# Runs COMMAND, the built classes (through the emulator when it is built for another machine), and
# checks that it writes exactly the bytes of the file EXPECTED, each line end written as CRLF when
# CRLF is true, that it writes nothing on standard error, and that it exits with status 0. What it
# writes is kept in NAME.stdout and NAME.stderr, in the working directory:
#   cmake -D COMMAND=LIST -D EXPECTED=FILE -D CRLF=BOOL -D NAME=NAME -P check_output.cmake
# The bytes are compared in hexadecimal: execute_process and file(READ) would drop the CR of a CRLF.

execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${NAME}.stdout ERROR_FILE ${NAME}.stderr
    RESULT_VARIABLE status)

# The bytes of a file, as a list of two hex digits each.
function(read_bytes file var)
    file(READ "${file}" hex HEX)
    string(REGEX MATCHALL ".." bytes "${hex}")
    set(${var} "${bytes}" PARENT_SCOPE)
endfunction()

# Prints the bytes as text, one line to a line, with each CR and LF shown as \r and \n and any other
# byte outside printable ASCII as \xHH.
function(show bytes)
    set(text "")
    foreach(byte IN LISTS bytes)
        math(EXPR code "0x${byte}")
        if(byte STREQUAL "0d")
            string(APPEND text "\\r")
        elseif(byte STREQUAL "0a")
            string(APPEND text "\\n\n")
        elseif(code LESS 32 OR code GREATER 126)
            string(APPEND text "\\x${byte}")
        else()
            string(ASCII ${code} char)
            string(APPEND text "${char}")
        endif()
    endforeach()
    message("${text}")
endfunction()

read_bytes("${EXPECTED}" expected)
if(CRLF)
    list(TRANSFORM expected REPLACE "^0a$" "0d;0a")
endif()
read_bytes(${NAME}.stdout out)
read_bytes(${NAME}.stderr err)

set(failed FALSE)
if(NOT out STREQUAL expected)
    message("The program wrote on standard output:")
    show("${out}")
    message("and not, as ${EXPECTED} says:")
    show("${expected}")
    message("If you changed what the program writes on purpose, make ${EXPECTED} say the same.")
    set(failed TRUE)
endif()
if(NOT err STREQUAL "")
    message("The program wrote on standard error:")
    show("${err}")
    set(failed TRUE)
endif()
if(NOT status STREQUAL "0")
    message("The program ended with ${status}, not with status 0")
    set(failed TRUE)
endif()
if(failed)
    message(FATAL_ERROR "${COMMAND}: not the expected output")
endif()
message("${COMMAND}: the expected output, nothing on standard error, status 0")
