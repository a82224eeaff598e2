# Arguments the game can't use stop it before anything starts, with one line saying why and
# exit code 2: never a crash, never a wait on something that doesn't end.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P BadArgumentsCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND mkfifo ${WORK}/pipe RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "can't make a pipe in ${WORK}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_without_servers(${WORK}/content)
set(common --headless --level 0 --content-dir ${WORK}/content --data-dir ${WORK}/data)

function(expect_refused name expected)
  execute_process(COMMAND ${PLEXA} ${common} ${ARGN} TIMEOUT 20
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "${expected}")
    message(FATAL_ERROR "${name}: expected exit 2 and '${expected}', got exit ${rc}: ${err}${out}")
  endif()
endfunction()

foreach(value 1e39 -1e39 1e-39 1e-50)
  expect_refused("--pref f:${value}" "plexa: --pref LEVEL_SPEED=f:X needs a finite number" --pref LEVEL_SPEED=f:${value})
endforeach()
expect_refused("--input on a pipe" "plexa: Can't read input file '${WORK}/pipe': not a regular file" --input ${WORK}/pipe)
# A device that never ends (/dev/zero) is refused the same way; /dev/null stands in for it so
# that a game that read devices again fails here at once instead of filling the memory.
expect_refused("--input /dev/null" "plexa: Can't read input file '/dev/null': not a regular file" --input /dev/null)
