# Walks level 0 with an input script through the game itself.
#   PART=headless: dumps the UI, taps the blade shop button by its label (the shop takes the
#   level's place), taps a control that isn't there (logged, the run goes on to its results
#   line), and refuses a bad line.
#   PART=window: an offscreen window run whose script shoots two frames into two PNG files;
#   prints "SKIPPED" when this machine can't open an offscreen window.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -DPART=headless|window -P InputScriptCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_without_servers(${WORK}/content)

if(PART STREQUAL "headless")
  file(WRITE ${WORK}/walk.txt "# the blade shop button, by what it reads: it opens the shop in the level's place\n5 dump ${WORK}/ui.json\n6 tap BLADES\n"
             "8 tap NoSuchThing\n9 shot ${WORK}/none.png\n")
  execute_process(COMMAND ${PLEXA} --headless --level 0 --content-dir ${WORK}/content --data-dir ${WORK}/data --input ${WORK}/walk.txt --frames 20
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^scene=BladeShop ")
    message(FATAL_ERROR "the scripted run did not end with its results line (exit ${rc}): ${out}${err}")
  endif()
  if(NOT err MATCHES "Can't tap 'NoSuchThing': no such control showing")
    message(FATAL_ERROR "a tap on a missing control was not reported: ${err}")
  endif()
  if(NOT err MATCHES "Can't take a screenshot '${WORK}/none.png': a headless run draws nothing")
    message(FATAL_ERROR "a shot in a headless run was not reported: ${err}")
  endif()
  if(EXISTS ${WORK}/none.png)
    message(FATAL_ERROR "a headless run wrote a picture")
  endif()
  records_from_dump(${WORK}/ui.json dump)
  expect_record(dump "the dump lacks the blade shop button" path=Canvas/BladeShopButton name=BladeShopButton text=null active=true
                interactable=true "rect.0~^[0-9.]+$" "rect.1~^[0-9.]+$" rect.2=240 rect.3=110 image=rounded visible=true)
  expect_record(dump "the dump lacks the blade shop button's label" path=Canvas/BladeShopButton/Label name=Label text=BLADES)

  file(WRITE ${WORK}/bad.txt "1 down 0.5 0.5\n\n2 tap   \n")
  execute_process(COMMAND ${PLEXA} --headless --level 0 --content-dir ${WORK}/content --data-dir ${WORK}/data --input ${WORK}/bad.txt
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "Can't read line 3 of '${WORK}/bad.txt': 2 tap")
    message(FATAL_ERROR "a tap without a name was not refused (exit ${rc}): ${out}${err}")
  endif()
elseif(PART STREQUAL "window")
  file(WRITE ${WORK}/shots.txt "2 shot ${WORK}/first.png\n2 dump ${WORK}/ui.json\n6 shot ${WORK}/second.png\n")
  # Under the address sanitizer the GL driver's own allocations at exit would count as leaks.
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                          ${PLEXA} --window --level 0 --content-dir ${WORK}/content --data-dir ${WORK}/data --dt 0.05 --frames 8 --log console
                          --input ${WORK}/shots.txt
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if("${out}${err}" MATCHES "no window to draw in")
    message("SKIPPED: no offscreen window can be opened on this machine")
    return()
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the windowed scripted run failed (exit ${rc}): ${err}")
  endif()
  foreach(shot first second)
    if(NOT EXISTS ${WORK}/${shot}.png)
      message(FATAL_ERROR "the script's ${shot} shot was not written: ${err}")
    endif()
    file(SIZE ${WORK}/${shot}.png size)
    file(READ ${WORK}/${shot}.png magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "89504e47" OR size LESS 1000)
      message(FATAL_ERROR "the script's ${shot} shot is no picture (${size} bytes)")
    endif()
  endforeach()
  if(NOT EXISTS ${WORK}/ui.json)
    message(FATAL_ERROR "the windowed run did not dump its UI")
  endif()
else()
  message(FATAL_ERROR "PART must be headless or window")
endif()
