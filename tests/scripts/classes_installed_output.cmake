# classes_installed_output: installs the build BUILD (of the configuration CONFIG) into a directory
# of this run's own, as `cmake --install` does, and runs COMMAND there, the program installed
# (its last element a path below the prefix), and REFERENCE, the built one, each with nothing to
# read, and checks that the installed program writes and ends exactly as the built one does. A
# prefix of its own is always fresh, so the program installed is the one just built, and two runs
# at once install into no common directory. Where the built one's run already breaks a rule (it
# writes on standard error, does not end with status 0, or writes something else each time), it
# stands aside: classes_output says so.
#   cmake -D COMMAND=LIST -D REFERENCE=LIST -D BUILD=DIR -D CONFIG=NAME -D HEAD=N -D TAIL=N
#         -D BUILD_FIRST=TEXT -D RUN_LIMIT=SECONDS -P classes_installed_output.cmake
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)

list(GET REFERENCE -1 built)
if(NOT EXISTS "${built}")
    stand_aside(classes_installed_output "${built} is not built" ${HOLDER_OUTPUT})
endif()
make_run_dir(classes_installed_output dir)
get_filename_component(prefix ${dir}/prefix ABSOLUTE)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} --config ${CONFIG}
    OUTPUT_VARIABLE installing ERROR_VARIABLE installing RESULT_VARIABLE installed)
list(TRANSFORM COMMAND PREPEND ${prefix}/ AT -1)
list(GET COMMAND -1 program)
if(NOT installed EQUAL 0)
    file(REMOVE_RECURSE ${dir})
    message("`cmake --install ${BUILD}` failed (${installed}):\n${installing}")
    message("${failed_mark}the build installs its program with `cmake --install`.")
    return()
endif()
require_program("${program}" "is not there: `cmake --install` did not install it.")
if(program STREQUAL built)
    message(FATAL_ERROR "classes_installed_output runs ${program}, the program it is to be compared with")
endif()

run_program(${dir}/reference COMMAND ${REFERENCE})
set(expected_status ${status})
read_bytes(${dir}/reference.stdout expected)
read_bytes(${dir}/reference.stderr expected_err)
run_program(${dir}/again COMMAND ${REFERENCE})
read_bytes(${dir}/again.stdout again)
if(NOT expected_status STREQUAL "0" OR NOT expected_err STREQUAL "" OR NOT again STREQUAL expected)
    file(REMOVE_RECURSE ${dir})
    stand_aside(classes_installed_output "the built program writes on standard error, ends with \
another status than 0, or writes something else each time it runs" ${HOLDER_OUTPUT})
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
end_the_check("${program}" "${err}" "${status}" ${dir}
    "the program that `cmake --install` installs writes and ends as the built one does."
    "${COMMAND}: writes what ${built} writes, and ends with status 0")
