# classes_builds_without_a_warning, in two steps. As the build ends (-D WRITE=FILE), it compiles
# each of the program's sources again as the build compiled it, by its command in COMMANDS (the
# build's compile_commands.json), for its syntax alone (SYNTAX_ONLY, the compiler's flag for it),
# and writes what the compiler said into FILE, while the tests' own compiles go on beside it; the
# sources are those whose objects the build puts in one of OBJECTS, directories of the build tree,
# and nothing else is written, as the command's output and dependency files are left out. As the
# test (-D READ=FILE), it fails where FILE holds anything, quoting it: under CI every warning is an
# error, and this holds the rule first.
#   cmake -D COMMANDS=FILE -D OBJECTS=DIR|... -D SYNTAX_ONLY=FLAG -D WRITE=FILE -P classes_builds_without_a_warning.cmake
#   cmake -D READ=FILE -P classes_builds_without_a_warning.cmake
cmake_minimum_required(VERSION 3.25)  # its policies, as a script has none of the project's
set(failed_mark "The rule it breaks: ")  # which CTest reads (CMakeLists.txt)

if(READ)
    if(NOT EXISTS "${READ}")
        message("${READ}, what the compiler said of the program, is not there: the build writes it as it ends. Build it first, or run the test command, which builds it.")
        message("${failed_mark}the program builds without a warning.")
    else()
        file(READ "${READ}" said)
        if(said STREQUAL "")
            message("the compiler says nothing of the program's sources")
        elseif(said MATCHES "^not compiled again: ")
            message("${said}")
            message("${failed_mark}the program builds without a warning.")
        else()
            message("The compiler warns of the program's code, as the build showed it too:\n\n${said}")
            message("A warning points at a likely mistake, and under CI every warning is an error, so "
                "there the program does not build. Change what each names until the compiler says "
                "nothing.")
            message("${failed_mark}the program builds without a warning.")
        endif()
    endif()
    return()
endif()

if(NOT EXISTS "${COMMANDS}")
    file(WRITE "${WRITE}" "not compiled again: ${COMMANDS} is not there, which the build writes as it is configured: configure it again.\n")
    return()
endif()
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
set(said "")
set(compiled 0)
math(EXPR last "${count} - 1")
foreach(n RANGE ${last})
    string(JSON command GET "${commands}" ${n} command)
    string(JSON directory GET "${commands}" ${n} directory)
    separate_arguments(words NATIVE_COMMAND "${command}")
    # CMake writes a $ of a path as \$$ in the command, for the shell and for Ninja at once: the
    # words keep one $ of the two.
    list(TRANSFORM words REPLACE "\\$\\$" "$")
    # The object, which tells whose the source is, and the dependencies that the build writes,
    # which this leaves alone.
    set(arguments "")
    set(output "")
    set(next "")
    foreach(word IN LISTS words)
        if(next STREQUAL "output")
            set(output "${word}")
            set(next "")
        elseif(next STREQUAL "skip")
            set(next "")
        elseif(word STREQUAL "-o")
            set(next output)
        elseif(word MATCHES "^-(MF|MT|MQ)$")
            set(next skip)
        elseif(word MATCHES "^[-/]Fo(.+)$")
            set(output "${CMAKE_MATCH_1}")
        elseif(NOT word MATCHES "^(-MD|-MMD|[-/]Fd.*|[-/]showIncludes)$")
            list(APPEND arguments "${word}")
        endif()
    endforeach()
    set(ours FALSE)
    foreach(objects IN LISTS OBJECTS)
        string(FIND "${output}" "${objects}/" at)
        if(at EQUAL 0)
            set(ours TRUE)
        endif()
    endforeach()
    if(NOT ours)
        continue()
    endif()
    execute_process(COMMAND ${arguments} ${SYNTAX_ONLY} WORKING_DIRECTORY "${directory}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    math(EXPR compiled "${compiled} + 1")
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
        string(APPEND said "${out}")
    endif()
endforeach()
if(compiled EQUAL 0)
    set(said "not compiled again: ${COMMANDS} has no command that compiles the program's sources into ${OBJECTS}.\n")
endif()
file(WRITE "${WRITE}" "${said}")
