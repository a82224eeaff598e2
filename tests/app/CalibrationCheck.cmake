# The audio delay measured as a player does it, with an input script run by the game (headless):
# from the level list's SYNC button to the calibration screen, START, then sixteen taps seven
# frames (117 ms) after each click; the figure shows, is traced, is kept for the next start,
# and BACK returns to the list.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P CalibrationCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_with_quick_ads()
set(PLAY_ARGS --data-dir ${WORK}/data --content-dir ${WORK}/content --pref GDPR_APPLIED=i:1)

# START is pressed at frame 290 and acts on its release at 291, when the click track starts.
# Its clicks lie at 0.5 s + 0.6 s × k: the first one to tap with (k = 4) at 2.9 s, frame 465,
# and one every 36 frames after it.
set(script "280 wait CalibrateButton\n282 tap CalibrateButton\n288 wait StartButton\n290 tap StartButton\n")
foreach(beat RANGE 0 15)
  math(EXPR frame "291 + 174 + 7 + 36 * ${beat}")
  string(APPEND script "${frame} tap TapPad\n")
endforeach()
string(APPEND script "1040 dump ${WORK}/measured.json\n1042 tap BackButton\n1046 dump ${WORK}/list.json\n")
play(measure "${script}")

scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,MainScene,Calibration,MainScene")
  message(FATAL_ERROR "measure: scenes ${seen}")
endif()
record_values(trace "ms;device" figures event=calibration state=saved)
if(NOT figures MATCHES "^(11[0-9]|12[0-5]) default$")
  message(FATAL_ERROR "measure: the figure traced is '${figures}', not 117 ms for the default device")
endif()
string(REGEX REPLACE " .*" "" ms "${figures}")
records_from_dump(${WORK}/measured.json measured)
expect_record(measured "measure: the figure shown" name=FigureText "text=${ms} ms")
records_from_dump(${WORK}/list.json list)
expect_record(list "measure: back on the list" name=CalibrateButton)

# The next start finds the figure kept for the device.
play(again "280 wait CalibrateButton\n282 tap CalibrateButton\n288 wait FigureText\n290 dump ${WORK}/again.json\n")
records_from_dump(${WORK}/again.json again)
expect_record(again "next start: the figure kept" name=FigureText "text=${ms} ms")
