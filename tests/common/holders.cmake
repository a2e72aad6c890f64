# classes_holders_exist: each test that the table of holders names (CLASSES_HOLDERS in
# tests/CMakeLists.txt), which other tests stand aside for, is a test of the build BUILD, as CTEST
# lists them, where its program is one of BUILT: a test renamed is renamed in the table too.
#   cmake -D CTEST=PATH -D BUILD=DIR -D HOLDERS=KEY=PROGRAM:TEST|... -D BUILT=PROGRAM|... -P holders.cmake
cmake_minimum_required(VERSION 3.25)  # its policies, as a script has none of the project's
execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N OUTPUT_VARIABLE listed RESULT_VARIABLE listing)
if(NOT listing EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests of ${BUILD}: ${listed}")
endif()
string(REPLACE "|" ";" holders "${HOLDERS}")
string(REPLACE "|" ";" built "${BUILT}")
set(missing "")
set(checked 0)
foreach(entry IN LISTS holders)
    string(REGEX MATCH "^[a-z_]+=([^:]+):(.+)$" matched "${entry}")
    set(program ${CMAKE_MATCH_1})
    set(test ${CMAKE_MATCH_2})
    if(program IN_LIST built)
        math(EXPR checked "${checked} + 1")
        string(FIND "${listed}" ": ${test}\n" at)
        if(at EQUAL -1)
            list(APPEND missing "${test} (of ${program})")
        endif()
    endif()
endforeach()
if(missing)
    list(JOIN missing ", " missing)
    message("CLASSES_HOLDERS in tests/CMakeLists.txt names ${missing}, which this build has no test "
        "of: where a test that others stand aside for is renamed, rename it there too.")
    message("The rule it breaks: each test that others stand aside for is named as it is.")
    return()
endif()
message("the ${checked} tests that the table of holders names here are tests of the build")
