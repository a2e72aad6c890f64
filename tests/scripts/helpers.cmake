# What the scripts here share: running a program, its clock stopped, reading its bytes, and
# showing two outputs side by side. The bytes are compared in hexadecimal: execute_process and file(READ) would drop the CR
# of a CRLF. Each script is given the lengths of a long line's start and end that it shows (HEAD,
# TAIL), what to do where a program is not built (BUILD_FIRST), the seconds that a run of the
# program has (RUN_LIMIT), and the tests that hold the rules that a script stands aside for
# (HOLDER_KEY), by tests/CMakeLists.txt.

# What begins the last line of a failing script, the rule that the run broke: CTest fails a test
# whose output has it (FAIL_REGULAR_EXPRESSION, in CMakeLists.txt), so that a failure ends with
# the rule, where a fatal error would end it with "CMake Error at" and a line of the script.
set(failed_mark "The rule it breaks: ")

# The one way a script stands aside: where a rule that another test holds is broken, so that its
# own cannot be held, TEST says so, with WHY, naming that test, HOLDER, from the build's table of
# them (HOLDER_KEY, from CLASSES_HOLDERS in tests/CMakeLists.txt); CTest takes it as skipped. A
# macro, so that its return() ends the script.
macro(stand_aside test why holder)
    message("${test} stands aside: ${why}. ${holder} says so.")
    return()
endmacro()

# Ends the script, failing, where the program at PATH is not there to be run, saying its path and
# then WHY. A macro, so that its return() ends the script.
macro(require_program path why)
    if(NOT EXISTS "${path}")
        message("${path} ${why}")
        message("${failed_mark}the program is built before its tests run.")
        return()
    endif()
endmacro()

# A directory of this run's own, NAME.XXXXXXXX in the working directory (the build tree), into VAR:
# two runs at once share no file. The script removes it as it ends.
function(make_run_dir name var)
    string(RANDOM LENGTH 8 suffix)  # seeded from the system's random source, not the clock
    while(EXISTS ${name}.${suffix})
        string(RANDOM LENGTH 8 suffix)
    endwhile()
    file(MAKE_DIRECTORY ${name}.${suffix})
    set(${var} ${name}.${suffix} PARENT_SCOPE)
endfunction()

# Runs the command after RUN with nothing to read, its output in RUN.stdout and RUN.stderr, and
# sets status to how it ended, ending it after RUN_LIMIT seconds; the environment is the test's
# own, with the VAR=VALUE settings given before the command, if any, as ENV. Where CLOCK names the
# library that stops the clock (common/fixed_clock.cpp), it is preloaded, its clock DAYS later
# than its instant (none unless given). LD_PRELOAD splits at blanks and colons: it names the
# library alone, found in its directory, which LD_LIBRARY_PATH names, as that splits at colons
# only.
function(run_program run)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DAYS" "ENV;COMMAND")
    file(WRITE ${run}.stdin "")
    if(CLOCK)
        get_filename_component(name "${CLOCK}" NAME)
        get_filename_component(where "${CLOCK}" DIRECTORY)
        if(NOT arg_DAYS)
            set(arg_DAYS 0)
        endif()
        list(APPEND arg_ENV "LD_PRELOAD=${name}" "LD_LIBRARY_PATH=${where}" "CLASSES_CLOCK_DAYS=${arg_DAYS}")
    endif()
    # Set in this process's environment, which the program inherits, for the run alone: a
    # wrapper such as `cmake -E env` would report the program's signal as its own status.
    set(names "")
    foreach(setting IN LISTS arg_ENV)
        string(REGEX MATCH "^[^=]*" name "${setting}")
        string(LENGTH "${name}=" at)
        string(SUBSTRING "${setting}" ${at} -1 value)
        list(APPEND names ${name})
        set(was_${name} "$ENV{${name}}")
        set(had_${name} FALSE)
        if(DEFINED ENV{${name}})
            set(had_${name} TRUE)
        endif()
        set(ENV{${name}} "${value}")
    endforeach()
    execute_process(COMMAND ${arg_COMMAND} INPUT_FILE ${run}.stdin OUTPUT_FILE ${run}.stdout
        ERROR_FILE ${run}.stderr RESULT_VARIABLE result TIMEOUT ${RUN_LIMIT})
    foreach(name IN LISTS names)
        if(had_${name})
            set(ENV{${name}} "${was_${name}}")
        else()
            unset(ENV{${name}})
        endif()
    endforeach()
    set(status "${result}" PARENT_SCOPE)
endfunction()

# Ends the script where the run RUN's standard error says that the clock's library could not be
# preloaded, saying so. A macro, so that its return() ends the script.
macro(require_clock run dir)
    file(READ ${run}.stderr preloading)
    if(preloading MATCHES "cannot be preloaded")
        file(REMOVE_RECURSE ${dir})
        message("${preloading}")
        message("${failed_mark}the tests run the program with its clock stopped, and here could not.")
        return()
    endif()
endmacro()

# The bytes of a file, as a list of two hex digits each.
function(read_bytes file var)
    file(READ "${file}" hex HEX)
    string(REGEX MATCHALL ".." bytes "${hex}")
    set(${var} "${bytes}" PARENT_SCOPE)
endfunction()

# A line, shortened to fit a screen's line: its start and its end, where that is shorter.
function(shortened line var)
    string(LENGTH "${line}" length)
    math(EXPR left_out "${length} - ${HEAD} - ${TAIL}")
    if(left_out GREATER 0)
        string(SUBSTRING "${line}" 0 ${HEAD} head)
        math(EXPR tail_start "${length} - ${TAIL}")
        string(SUBSTRING "${line}" ${tail_start} ${TAIL} tail)
        set(short "${head}... (${left_out} more) ...${tail}")
        string(LENGTH "${short}" short_length)
        if(short_length LESS length)
            set(line "${short}")
        endif()
    endif()
    set(${var} "${line}" PARENT_SCOPE)
endfunction()

# The bytes as text, a line to each line: each as a string literal would write it, with \r, \n,
# \", \\ and \xHH for any other byte outside printable ASCII, and shortened to fit a screen's line.
function(lines_of bytes var)
    set(text "")
    set(line "")
    foreach(byte IN LISTS bytes)
        math(EXPR code "0x${byte}")
        if(byte STREQUAL "0a")
            string(APPEND line "\\n")
        elseif(byte STREQUAL "0d")
            string(APPEND line "\\r")
        elseif(byte STREQUAL "22" OR byte STREQUAL "5c")
            string(ASCII ${code} char)
            string(APPEND line "\\${char}")
        elseif(code LESS 32 OR code GREATER 126)
            string(APPEND line "\\x${byte}")
        else()
            string(ASCII ${code} char)
            string(APPEND line "${char}")
        endif()
        if(byte STREQUAL "0a")
            shortened("${line}" line)
            string(APPEND text "\"${line}\"\n")
            set(line "")
        endif()
    endforeach()
    if(NOT line STREQUAL "")
        shortened("${line}" line)
        string(APPEND text "\"${line}\"  (no line end)\n")
    endif()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Takes the first line off the text in the variable REST, into the variable LINE ("" when none).
macro(take_line rest line)
    string(FIND "${${rest}}" "\n" end)
    if(end EQUAL -1)
        set(${line} "")
    else()
        string(SUBSTRING "${${rest}}" 0 ${end} ${line})
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${${rest}}" ${end} -1 ${rest})
    endif()
endmacro()

# Prints the two outputs, as bytes, side by side, line by line: a line that both have once, and
# each of a pair that differ, marked with the label of the output it comes from.
function(show_difference a a_label b b_label)
    lines_of("${a}" a_rest)
    lines_of("${b}" b_rest)
    set(shown "")
    while(NOT (a_rest STREQUAL "" AND b_rest STREQUAL ""))
        take_line(a_rest a_line)
        take_line(b_rest b_line)
        if(a_line STREQUAL b_line)
            string(APPEND shown "              ${a_line}\n")
        else()
            if(NOT a_line STREQUAL "")
                string(APPEND shown "  ${a_label} ${a_line}\n")
            endif()
            if(NOT b_line STREQUAL "")
                string(APPEND shown "  ${b_label} ${b_line}\n")
            endif()
        endif()
    endwhile()
    message("${shown}")
endfunction()

# Says what the run of WHO wrote on standard error, the bytes ERR, and how it ended, STATUS, where
# that is anything and another status than 0, setting failed then; an exception that nothing
# caught first, as the C++ runtime reports it there. A script that says it before its own check,
# so that the root comes first, sets `said`, and end_the_check says it no more.
macro(say_how_it_ended who err status)
    set(said TRUE)
    lines_of("${err}" err_lines)
    if(err_lines MATCHES "terminate called after throwing|terminating due to uncaught exception")
        message("${who} ended with an exception that nothing caught, as the C++ runtime says on "
            "standard error:")
        message("${err_lines}")
        message("An exception that leaves main ends the program before it returns. Catch it "
            "where it can be handled, or make the call so that it cannot throw (a value the "
            "record cannot take, say): main ends by returning `closeStandardOutput()`.")
        set(failed TRUE)
    elseif(NOT "${err}" STREQUAL "")
        message("${who} wrote on standard error, where it is to write nothing:")
        message("${err_lines}")
        message("Its lines go to standard output alone: take out what writes on std::cerr or "
            "std::clog (a debug line, say) before the tests run.")
        set(failed TRUE)
    endif()
    if("${status}" MATCHES "^[0-9]+$" AND NOT "${status}" STREQUAL "0")
        message("${who} ended with ${status}, not with status 0: main is to end with "
            "`return closeStandardOutput();`, which gives 0 once the lines got out.")
        set(failed TRUE)
    elseif("${status}" MATCHES "timeout")
        message("${who} did not end within ${RUN_LIMIT} s, the time that a run of the program has, "
            "and was ended: a loop that never ends (a counter never moved on, say), a read of "
            "input that never comes, or a sleep kept it running. The debugger shows where "
            "(BUILDING.md).")
        set(failed TRUE)
    elseif(NOT "${status}" STREQUAL "0")
        message("${who} was ended before main returned (${status}), not with status 0. The "
            "debugger shows where it stopped (BUILDING.md).")
        set(failed TRUE)
    endif()
endmacro()

# Ends a script's check of the run of WHO: says how it ended (say_how_it_ended), unless the
# script has said it already; removes the run's directory, DIR; and then fails, saying the RULE
# that it holds, where that or the caller's own check (failed) found a fault, or else says
# SUCCESS.
function(end_the_check who err status dir rule success)
    if(NOT said)
        say_how_it_ended("${who}" "${err}" "${status}")
    endif()
    file(REMOVE_RECURSE ${dir})
    if(failed)
        message("${failed_mark}${rule}")
        return()
    endif()
    message("${success}")
endfunction()

# The first report of a sanitizer in the text of a file, from the line that says what went wrong
# to the end, into VAR; "" where there is none.
function(sanitizer_report file var)
    file(READ "${file}" text)
    string(REGEX MATCH "[^\n]*(==[0-9]+==ERROR: |: runtime error: ).*" report "${text}")
    set(${var} "${report}" PARENT_SCOPE)
endfunction()
