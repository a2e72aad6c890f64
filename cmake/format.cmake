# Formats every C++ file of the tree that git tracks or would (or, outside a clone, every one but
# those of build/), as .clang-format says, with clang-format 19, the version that CI checks with: other
# versions format some code otherwise. With CHECK set, it changes nothing, and fails where a file
# is not formatted so, saying which and how to format it. The build's format target runs it.
#   cmake [-D CHECK=ON] -P cmake/format.cmake      (from the top of the tree)
cmake_minimum_required(VERSION 3.25)
set(fix "cmake --build --preset default --target format")

find_program(clang_format NAMES clang-format-19 clang-format NO_CACHE)
if(clang_format)
    execute_process(COMMAND ${clang_format} --version OUTPUT_VARIABLE version)
endif()
if(NOT clang_format OR NOT version MATCHES " version 19\\.")
    message(FATAL_ERROR "Formatting needs clang-format 19, which CI checks with, and ${clang_format} is ${version}: install clang-format-19 (on Debian 12 and 13 and Ubuntu 24.04, apt-get install clang-format-19)")
endif()

find_package(Git QUIET)
set(files "")
if(GIT_FOUND AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../.git)
    # Those tracked and those not yet added, but for those that git ignores or that are gone.
    execute_process(COMMAND ${GIT_EXECUTABLE} ls-files --cached --others --exclude-standard -- *.cpp *.h
        WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/.. OUTPUT_VARIABLE listed RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "git ls-files could not list the files to format")
    endif()
    string(REGEX REPLACE "\n$" "" listed "${listed}")
    string(REPLACE "\n" ";" listed "${listed}")
    foreach(file IN LISTS listed)
        if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../${file} AND NOT file IN_LIST files)
            list(APPEND files ${file})
        endif()
    endforeach()
else()
    file(GLOB_RECURSE files RELATIVE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../*.cpp ${CMAKE_CURRENT_LIST_DIR}/../*.h)
    list(FILTER files EXCLUDE REGEX "^build")
endif()
if(NOT files)
    message(FATAL_ERROR "there is no C++ file to format")
endif()

if(CHECK)
    execute_process(COMMAND ${clang_format} --dry-run --Werror ${files} WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(NOTICE "The files above are not formatted as .clang-format says: `${fix}` formats them.")
        message(FATAL_ERROR "Some files are not formatted as .clang-format says.")
    endif()
    list(LENGTH files count)
    message("clang-format 19: ${count} files checked, each formatted as .clang-format says")
else()
    execute_process(COMMAND ${clang_format} -i ${files} WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/..
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "clang-format could not format the files")
    endif()
endif()
