# Every control a finger must hit is at least 44 x 44 pixels on a 540 x 960 phone: walks every
# screen of the game headless at that size (the intro, the consent screen, the level list with
# the catalogue's cards and a song's card, the blade shop, the gems shop, the calibration
# screen, a level, its pause screen, the tuning panel, and a level's results), dumps each, and
# fails on any showing, interactable control whose touch area is smaller. A control's touch
# area is its own rect, or its "TouchArea" child's where it has one (the drawing may be smaller
# than the place a press lands on).
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P TouchTargetsCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/songs)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_with_quick_ads()
file(GLOB songs ${CONTENT}/server/shared/files/*/tracks/neon_drift.ogg)
list(GET songs 0 song)
file(COPY_FILE ${song} "${WORK}/songs/Night Drive.ogg")
set(kFloor 44)
set(PLAY_ARGS --size 540x960 --content-dir ${WORK}/content --songs-dir ${WORK}/songs)

# Fails on every control of the dump `file` (screen `what`) under the floor, naming them all.
function(expect_fingertip_controls file what)
  records_from_dump(${file} ui)
  if(ui_size EQUAL 0)
    message(FATAL_ERROR "${what}: the dump is empty")
  endif()
  find_records(ui controls interactable=true visible=true)
  set(small)
  foreach(i IN LISTS controls)
    record_field("${ui_${i}}" path path found)
    record_field("${ui_${i}}" rect.2 w found)
    record_field("${ui_${i}}" rect.3 h found)
    find_records(ui area "path=${path}/TouchArea")
    if(area)
      list(GET area 0 a)
      record_field("${ui_${a}}" rect.2 w found)
      record_field("${ui_${a}}" rect.3 h found)
    endif()
    if(w LESS ${kFloor} OR h LESS ${kFloor})
      list(APPEND small "${path} (${w} x ${h})")
    endif()
  endforeach()
  if(small)
    list(JOIN small "\n  " small)
    message(SEND_ERROR "${what}: controls under ${kFloor} x ${kFloor} at 540 x 960:\n  ${small}")
  endif()
endfunction()

# 1. A first start: the intro, then the consent screen.
play(first "100 dump ${WORK}/intro.json\n275 dump ${WORK}/consent.json\n" --data-dir ${WORK}/first --frames 280)
expect_fingertip_controls(${WORK}/intro.json intro)
expect_fingertip_controls(${WORK}/consent.json consent)

# 2. A later start: the list with a charted song, then each screen it leads to and back, then a
#    level, its pause screen and the tuning panel.
string(CONCAT walk
       "280 wait DifficultySwitch\n281 dump ${WORK}/list.json\n"
       "282 tap BladeShopButton\n285 wait TopBar/CloseBtn\n286 dump ${WORK}/blades.json\n287 tap TopBar/CloseBtn\n"
       "290 wait AddGemButton\n291 tap AddGemButton\n294 wait FreeGemsBtn\n295 dump ${WORK}/gems.json\n296 tap ShopPanel/CloseBtn\n"
       "300 wait CalibrateButton\n301 tap CalibrateButton\n304 wait StartButton\n305 dump ${WORK}/calibration.json\n306 tap BackButton\n"
       "310 wait LevelView_0/Play\n311 tap LevelView_0/Play\n314 wait TOUCH TO START\n315 dump ${WORK}/level.json\n"
       "316 down 0.5 0.3\n317 up 0.5 0.3\n360 tap PauseButton\n363 dump ${WORK}/pause.json\n"
       "364 tap SettingsButton\n367 wait BackButton\n368 dump ${WORK}/tuning.json\n")
play(walk "${walk}" --data-dir ${WORK}/later --pref GDPR_APPLIED=i:1 --frames 370)
scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,MainScene,BladeShop,GemsShop,Calibration,MainScene,GameScene,Settings")
  message(FATAL_ERROR "walk: scenes ${seen}")
endif()
records_from_dump(${WORK}/list.json list)
expect_record(list "list: a song's card" "path~/MySongView_[0-9]+/DifficultySwitch$")
foreach(screen list blades gems calibration level pause tuning)
  expect_fingertip_controls(${WORK}/${screen}.json ${screen})
endforeach()

# 3. A level won by the bot, its results with their list of further levels: the results' frame
#    from a first run, the dump a moment later in a second.
set(won --level 0 --autoplay --data-dir ${WORK}/won)
play(won "" ${won})
record_values(trace frame at event=results)
list(GET at 0 at)
math(EXPR dump "${at} + 100")
file(REMOVE_RECURSE ${WORK}/won)
play(results "${dump} dump ${WORK}/results.json\n" ${won})
records_from_dump(${WORK}/results.json results)
expect_record(results "results: the panel" name=ResultsPanel active=true)
expect_fingertip_controls(${WORK}/results.json results)
message(STATUS "touch targets: every control of every screen at least ${kFloor} x ${kFloor} at 540 x 960")
