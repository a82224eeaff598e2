# What the scripted checks of the game share: running the game headless with an input script,
# and reading what its trace and output say. Included by the *Check.cmake scripts, which set
# WORK (their folder), CONTENT (the build's content), PLEXA (the game) and PLAY_ARGS (arguments
# for every run) before they call these.
include(${CMAKE_CURRENT_LIST_DIR}/JsonRecords.cmake)


# The build's content in `folder` with every address of this machine in its settings and
# catalogues on port 0, where nothing can listen: a content server that runs beside the check
# (another checkout's, scripts/play.sh's) never refreshes the check's catalogue.
function(copy_content_without_servers folder)
  file(COPY ${CONTENT}/ DESTINATION ${folder} PATTERN server EXCLUDE)
  file(GLOB_RECURSE texts ${folder}/*.ini ${folder}/*.json)
  foreach(text_file IN LISTS texts)
    file(READ ${text_file} text)
    string(REGEX REPLACE "http://127\\.0\\.0\\.1:[0-9]+" "http://127.0.0.1:0" text "${text}")
    file(WRITE ${text_file} "${text}")
  endforeach()
endfunction()

# The build's content in ${WORK}/content, reaching no server, with an ad network that always
# fills and plays short videos.
function(copy_content_with_quick_ads)
  copy_content_without_servers(${WORK}/content)
  file(APPEND ${WORK}/content/settings.ini
       "\nads.network.init_seconds = 0.05\nads.network.load_seconds = 0.05\nads.network.fill_rate = 1\n"
       "ads.network.rewarded_seconds = 0.5\n")
endfunction()

# Runs the game with a script; `out`, `err` and the trace's lines (the records `trace`) are left
# in the caller's scope.
function(play name script)
  file(WRITE ${WORK}/${name}.txt "${script}")
  execute_process(COMMAND ${PLEXA} --headless ${PLAY_ARGS} --input ${WORK}/${name}.txt --trace ${WORK}/${name}.jsonl ${ARGN}
                  OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE rc TIMEOUT 300)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the game exited with ${rc}: ${o}${e}")
  endif()
  if(e MATCHES "Can't (wait|tap)[^\n]*")
    message(FATAL_ERROR "${name}: ${CMAKE_MATCH_0}")
  endif()
  file(STRINGS ${WORK}/${name}.jsonl t)
  records_from_lines("${t}" trace)
  records_to_parent_scope(trace)
  set(out "${o}" PARENT_SCOPE)
  set(err "${e}" PARENT_SCOPE)
endfunction()
# The scenes the trace saw loaded, in order, as "A,B,C".
function(scenes_of trace result)
  record_values(${trace} name names event=scene_loaded)
  list(JOIN names "," joined)
  set(${result} "${joined}" PARENT_SCOPE)
endfunction()
function(expect_in text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no match for ${pattern}")
  endif()
endfunction()
function(expect_not_in text pattern what)
  if(text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: ${pattern} should not be there")
  endif()
endfunction()
