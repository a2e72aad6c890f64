# What the tests' CMake files share: a test that fails saying why, the word on a group of tests
# that a build leaves out, and a file compiled unoptimised. classes_failing_test serves as CTest
# reads the lists of tests, too.

# Adds a test NAME that fails, printing WHY: in place of tests that cannot run, so that running
# the tests fails and says what to do, rather than passing on fewer tests.
function(classes_failing_test name why)
    add_test(${name} "${CMAKE_COMMAND}" -E echo "${why}")
    set_tests_properties(${name} PROPERTIES WILL_FAIL TRUE)
endfunction()

# Says that a group of tests is not built, as something it needs is not installed, and why. Under
# CI (the variable CI set to anything but nothing, as CMakeLists.txt has it) every group is meant
# to be built, so there it fails the configure. A group that no install could bring to this build
# is said with classes_cannot_have instead.
function(classes_needs_install group reason)
    if("$ENV{CI}" STREQUAL "")
        message(NOTICE "${group}: not built, as ${reason}")
    else()
        message(FATAL_ERROR "${group}: not built, as ${reason}; under CI (CI=$ENV{CI}) every group of tests must be")
    endif()
endfunction()

# Says that this build cannot have a group of tests, whatever is installed, and why, as it is
# configured and in the build's facts, where CI reads it.
function(classes_cannot_have group reason)
    message(NOTICE "${group}: not built here, as ${reason}")
    classes_fact(lacks ${group}: ${reason})
endfunction()

# Compiles FILE, of the directory that calls it, unoptimised (MSVC's flags for it differ): a file
# that compiles the program's source again at every edit, so that it does so quickly.
function(classes_unoptimised file)
    set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS $<$<NOT:$<BOOL:${MSVC}>>:-O0>)
endfunction()
