# classes_output: runs COMMAND, the built classes (through the emulator when it is built for
# another machine), with nothing to read, and checks that it writes exactly the bytes of the file
# EXPECTED, each line end written as CRLF when CRLF is true, that it writes nothing on standard
# error, and that it exits with status 0. Where its output is not the file's, it shows how, line by
# line. Where CLOCK names the library that stops the clock, the program runs with it stopped, and
# again a day later, and must write the same: so output taken from the clock fails here every
# time, and only here, as every other run of the program that a test compares with another has
# the first run's clock. Where the program is built with a sanitizer that reports an error, it
# stands aside: classes_sanitized shows the report.
#   cmake -D COMMAND=LIST -D EXPECTED=FILE -D CRLF=BOOL -D CLOCK=LIBRARY -D HEAD=N -D TAIL=N
#         -D BUILD_FIRST=TEXT -D RUN_LIMIT=SECONDS -P classes_output.cmake
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

list(GET COMMAND -1 program)
require_program("${program}" "is not built, so nothing can say what it writes: ${BUILD_FIRST}.")
set(rule "the program writes exactly what ${EXPECTED} holds, nothing on standard error, and ends \
with status 0 within ${RUN_LIMIT} s, the same on every run.")
if(NOT EXISTS "${EXPECTED}")
    message("${EXPECTED}, which holds what the program is to write, is not there. "
        "`git restore tests/expected_output.txt` brings it back; where the program is to write "
        "something new, make the file hold that, as `./build/default/classes > "
        "tests/expected_output.txt` makes it hold what the program writes.")
    message("${failed_mark}${rule}")
    return()
endif()
make_run_dir(classes_output dir)

read_bytes("${EXPECTED}" expected)
if(CRLF)
    list(TRANSFORM expected REPLACE "^0a$" "0d;0a")
endif()
run_program(${dir}/run COMMAND ${COMMAND})
require_clock(${dir}/run ${dir})
read_bytes(${dir}/run.stdout out)
read_bytes(${dir}/run.stderr err)
sanitizer_report(${dir}/run.stderr report)
if(NOT report STREQUAL "")
    file(REMOVE_RECURSE ${dir})
    stand_aside(classes_output "the program, built here with a sanitizer, reported an error"
        ${HOLDER_SANITIZED})
endif()

set(failed FALSE)
# How it ended first: what it wrote on standard error, or another status, is the root of what
# its output lacks.
say_how_it_ended("The program" "${err}" "${status}")
run_program(${dir}/again DAYS 1 COMMAND ${COMMAND})
require_clock(${dir}/again ${dir})
read_bytes(${dir}/again.stdout again)
string(REPLACE "0d;0a" "0a" expected_lf "${expected}")
if(NOT again STREQUAL out)
    set(failed TRUE)
    message("The program wrote something else when it ran again (its clock a day later, where "
        "that can be), so no file can say what it writes. It is to write the same on every run: "
        "it reads nothing (no input, arguments or environment), and prints no time, no random "
        "number and no variable that was never given a value.")
    show_difference("${out}" "first run: " "${again}" "second run:")
elseif(out STREQUAL expected)
elseif(NOT CRLF AND out STREQUAL expected_lf)
    set(failed TRUE)
    message("${EXPECTED} ends its lines with CR LF, as an editor on Windows may save it, where the "
        "program ends them with LF alone; the output is the file's otherwise. Save the file with "
        "LF line ends (the editor's line-ending setting), and change nothing in the program.")
elseif("${expected};" MATCHES "^${out};((0d;)?0a;)+$")
    set(failed TRUE)
    message("${EXPECTED} ends with an empty line, or more, that the program does not write; the "
        "output is the file's otherwise. Take the empty lines at the file's end out (an editor "
        "may add one), and change nothing in the program.")
else()
    set(failed TRUE)
    # The line ends of each, to count the lines.
    set(out_ends ${out})
    list(FILTER out_ends INCLUDE REGEX "^0a$")
    list(LENGTH out_ends out_lines)
    set(expected_ends ${expected})
    list(FILTER expected_ends INCLUDE REGEX "^0a$")
    list(LENGTH expected_ends expected_lines)
    message("The program did not write what ${EXPECTED} holds. Line by line:")
    show_difference("${out}" "it wrote:  " "${expected}" "the file:  ")
    if(out_lines LESS expected_lines)
        message("It wrote fewer lines than the file holds: a line that the program writes once "
            "closeStandardOutput() has closed standard output is lost, and so is a narrow write "
            "after a wide one (std::wcout), as main_test says.")
    endif()
    message("If you changed what the program writes on purpose, make ${EXPECTED} say the same: "
        "the tests read it as it is when they run.")
endif()
end_the_check("The program" "${err}" "${status}" ${dir} "${rule}"
    "${COMMAND}: writes what ${EXPECTED} holds, and ends with status 0")
