# Plays a demo level headless with the bot, records its input, replays the recording twice and
# checks: the bot wins with three stars, the replays give the same trace, byte for byte, and its
# catches, misses and ending match DemoLevel0Trace.txt row for row.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P HeadlessRunCheck.cmake
# After a change that rightly alters how level 0 plays, add -DRECORD=ON to rewrite
# DemoLevel0Trace.txt from the replay, then read the new file before committing it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_without_servers(${WORK}/content)
set(content --content-dir ${WORK}/content)
set(common --headless --level 0 ${content} --data-dir ${WORK}/data)

execute_process(COMMAND ${PLEXA} ${common} --autoplay --record ${WORK}/input.txt --trace ${WORK}/bot.jsonl
                OUTPUT_VARIABLE bot RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT bot MATCHES "level=0 result=won .* stars=3")
  message(FATAL_ERROR "the bot did not win level 0 with three stars (exit ${rc}): ${bot}")
endif()

# Each replay starts from what the bot's run left (its records and the gems it earned).
foreach(run a b)
  file(COPY ${WORK}/data/ DESTINATION ${WORK}/data_${run})
  execute_process(COMMAND ${PLEXA} --headless --level 0 ${content} --data-dir ${WORK}/data_${run}
                          --input ${WORK}/input.txt --trace ${WORK}/${run}.jsonl
                  OUTPUT_VARIABLE out_${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "replay ${run} failed (exit ${rc}): ${out_${run}}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a.jsonl ${WORK}/b.jsonl RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two replays of one input gave different traces")
endif()
# What the player scores, row by row: the frame and time stamps are left out.
set(expected_file ${CMAKE_CURRENT_LIST_DIR}/DemoLevel0Trace.txt)
file(STRINGS ${WORK}/a.jsonl lines)
records_from_lines("${lines}" replay)
find_records(replay rows "event~^(catch|miss|bomb|game_end)$")
set(scored)
foreach(i IN LISTS rows)
  string(REGEX REPLACE "\"(frame|t)\":[-0-9.eE+]+," "" row "${replay_${i}}")
  list(APPEND scored "${row}")
endforeach()
list(JOIN scored "\n" scored_text)
if(RECORD)
  file(WRITE ${expected_file} "${scored_text}\n")
endif()
file(STRINGS ${expected_file} expected)
records_from_lines("${expected}" expected)
list(LENGTH rows count)
set(same FALSE)
if(count EQUAL expected_size)
  set(same TRUE)
  set(n 0)
  foreach(i IN LISTS rows)
    string(JSON row REMOVE "${replay_${i}}" frame)
    string(JSON row REMOVE "${row}" t)
    string(JSON equal EQUAL "${row}" "${expected_${n}}")
    if(NOT equal)
      set(same FALSE)
    endif()
    math(EXPR n "${n} + 1")
  endforeach()
endif()
if(NOT same)
  file(WRITE ${WORK}/scored.txt "${scored_text}\n")
  message(FATAL_ERROR "level 0 scored otherwise than recorded: compare ${WORK}/scored.txt with ${expected_file}")
endif()
if(NOT out_a STREQUAL bot)
  message(FATAL_ERROR "the replay ended otherwise than the bot's run: ${out_a} vs ${bot}")
endif()
message(STATUS "bot: ${bot}")

# A level that can't be played is refused with its reason and a failing exit code, never "won".
file(MAKE_DIRECTORY ${WORK}/refused)
file(WRITE ${WORK}/refused/presets_v1.json
     [[{"levels":[{"id":3,"name":"Still","source":"first_light","bpm":0,"notes":[{"ticks":96,"midi":2,"velocity":0.9}]}]}]])
execute_process(COMMAND ${PLEXA} --headless --autoplay --level 3 ${content} --data-dir ${WORK}/refused
                OUTPUT_VARIABLE refused RESULT_VARIABLE rc)
if(rc EQUAL 0 OR NOT refused MATCHES "level=3 result=error reason=\"its tempo of 0 bpm")
  message(FATAL_ERROR "a level of 0 bpm was not refused (exit ${rc}): ${refused}")
endif()

# A level id the catalogue lacks plays the first level, and says so.
execute_process(COMMAND ${PLEXA} --headless --level 99 --frames 5 ${content} --data-dir ${WORK}/data
                OUTPUT_VARIABLE missing RESULT_VARIABLE rc)
if(NOT missing MATCHES "^level=0 ")
  message(FATAL_ERROR "level 99 played the first level but did not print its id (exit ${rc}): ${missing}")
endif()
