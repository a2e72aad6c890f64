# classes_installed_output: runs COMMAND, the program that README's install command installs, and
# REFERENCE, the built one, each with nothing to read, and checks that the installed program
# writes and ends exactly as the built one does. Where the built one's run already breaks a rule
# (it writes on standard error, does not end with status 0, or writes something else each time),
# it stands aside: classes_output says so.
#   cmake -D COMMAND=LIST -D REFERENCE=LIST -D HEAD=N -D TAIL=N -D BUILD_FIRST=TEXT -P installed.cmake
include(${CMAKE_CURRENT_LIST_DIR}/compare.cmake)

list(GET REFERENCE -1 built)
list(GET COMMAND -1 program)
require_program("${built}" "is not built, so nothing can say what it writes: ${BUILD_FIRST}.")
require_program("${program}" "is not there: classes_install did not install it.")
if(program STREQUAL built)
    message(FATAL_ERROR "classes_installed_output runs ${program}, the program it is to be compared with")
endif()
make_run_dir(classes_installed_output dir)

run_program(${dir}/reference COMMAND ${REFERENCE})
set(expected_status ${status})
read_bytes(${dir}/reference.stdout expected)
read_bytes(${dir}/reference.stderr expected_err)
run_program(${dir}/again COMMAND ${REFERENCE})
read_bytes(${dir}/again.stdout again)
if(NOT expected_status STREQUAL "0" OR NOT expected_err STREQUAL "" OR NOT again STREQUAL expected)
    file(REMOVE_RECURSE ${dir})
    message("classes_installed_output stands aside: the built program writes on standard error, "
        "ends with another status than 0, or writes something else each time it runs, which "
        "classes_output shows.")
    return()
endif()
run_program(${dir}/run COMMAND ${COMMAND})
read_bytes(${dir}/run.stdout out)
read_bytes(${dir}/run.stderr err)

set(failed FALSE)
if(NOT out STREQUAL expected)
    message("${program} did not write what ${built} writes. Line by line:")
    show_difference("${out}" "it wrote:  " "${expected}" "the built: ")
    set(failed TRUE)
endif()
end_the_check("${program}" "${err}" "${status}" ${dir} "${COMMAND}: not what ${built} writes"
    "${COMMAND}: writes what ${built} writes, and ends with status 0")
