# classes_sanitized: runs PROGRAM, the program built with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer, once, with nothing to read, and fails where a sanitizer reports an
# error: it shows the report, the line of the program's SOURCES where the error is, and what it
# means. Where the run breaks another rule with no report of a sanitizer's (it writes on standard
# error, or does not end with status 0), it stands aside: classes_output says so.
#   cmake -D PROGRAM=PATH -D SOURCES=LIST -D ROOT=DIR -D BUILD_FIRST=TEXT -D RUN_LIMIT=SECONDS
#         -P classes_sanitized.cmake
# ROOT, the project's directory, is left out of the paths that it shows.
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

require_program("${PROGRAM}" "is not built, so the sanitizers cannot run it: ${BUILD_FIRST}.")
make_run_dir(classes_sanitized dir)
# Leaks are looked for as the program ends; undefined behaviour is shown with where it happened.
run_program(${dir}/run ENV ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    UBSAN_OPTIONS=print_stacktrace=1 COMMAND ${PROGRAM})
sanitizer_report(${dir}/run.stderr report)
file(READ ${dir}/run.stderr err)
file(REMOVE_RECURSE ${dir})
if(report STREQUAL "")
    if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
        stand_aside(classes_sanitized "no sanitizer reported an error, but the program writes on \
standard error, or ends with another status than 0" ${HOLDER_OUTPUT})
    endif()
    message("${PROGRAM}: no sanitizer reported an error")
    return()
endif()

# What each kind of error means, found by a pattern of the report's first line: PATTERN => MEANING.
set(meanings
    "detected memory leaks => Memory that the program took (with new, say) was never given back (with delete): give each new its delete, or, simpler, let the object live on the stack, or in a std::unique_ptr, which gives its memory back as it ends."
    "heap-use-after-free => The program used memory after it had given it back (with delete): a pointer is not used once what it points to is deleted."
    "double-free => The program gave the same memory back twice: a second delete of one pointer."
    "alloc-dealloc-mismatch => Memory was given back otherwise than it was taken: new goes with delete, new[] with delete[], malloc with free."
    "buffer-overflow => The program read or wrote outside an array or an object, past its end or before its start."
    "stack-use-after-(return|scope) => The program used a local variable after its block or its function had ended, through a pointer or a reference to it."
    "SEGV => The program read or wrote through a pointer that points to no memory of its own: a null pointer, a deleted object's, or one never given a value."
    "runtime error: => This is undefined behaviour: the C++ standard gives the program no meaning there, so the compiler may make it do anything, what you meant among it, until it does not. The report says what it was."
    ". => A sanitizer stopped the program at an error in it: the report says what it was, and where.")
string(REGEX MATCH "^[^\n]*" headline "${report}")
foreach(row IN LISTS meanings)
    string(FIND "${row}" " => " at)
    string(SUBSTRING "${row}" 0 ${at} pattern)
    math(EXPR at "${at} + 4")
    string(SUBSTRING "${row}" ${at} -1 meaning)
    if(headline MATCHES "${pattern}")
        break()
    endif()
endforeach()

# Where it is: the first line of the report that names one of the program's sources, with its
# line, and the function, where it is a frame of a stack ("#1 0x... in main /.../main.cpp:40").
set(where "")
set(rest "${report}\n")
while(where STREQUAL "" AND NOT rest STREQUAL "")
    take_line(rest line)
    foreach(source IN LISTS SOURCES)
        string(FIND "${line}" "${source}:" at)
        if(where STREQUAL "" AND at GREATER -1)
            string(SUBSTRING "${line}" ${at} -1 where)
            string(REGEX REPLACE "^([^: ]*:[0-9]+).*" "\\1" where "${where}")
            string(REPLACE "${ROOT}/" "" where "${where}")
            string(SUBSTRING "${line}" 0 ${at} frame)
            if(frame MATCHES "^ *#[0-9]+ 0x[0-9a-f]+ in (.*) $")
                string(APPEND where ", in ${CMAKE_MATCH_1}")
            endif()
        endif()
    endforeach()
endwhile()
if(where STREQUAL "")
    set(where "a line of its own that the report does not give (for Clang's sanitizers, install "
        "llvm-symbolizer: on Debian, the package llvm)")
endif()

# The report up to its summary, 40 lines at the most.
set(shown "")
set(rest "${report}\n")
foreach(count RANGE 1 40)
    take_line(rest line)
    string(APPEND shown "  ${line}\n")
    if(rest STREQUAL "" OR line MATCHES "^SUMMARY: ")
        break()
    endif()
endforeach()
string(REGEX REPLACE "^==[0-9]+==| on address .*| on unknown address .*" "" headline "${headline}")
string(REPLACE "${ROOT}/" "" headline "${headline}")
message("A sanitizer found an error in the program, built again with them as classes_sanitized:\n"
    "  ${headline}\n  at ${where}\n${meaning}\n\nIts report:\n${shown}")
message("${failed_mark}the program has no leak, no use of memory given back and no undefined "
    "behaviour that the sanitizers can see.")
