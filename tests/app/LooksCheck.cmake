# The small looks a player meets around a level, with input scripts run by the game (headless,
# 540 x 960): the level's and the tuning panel's buttons are rounded as the rest of the game's, a
# gems price the balance can't pay opens the gems shop with a line that says why, and the
# player's settings open from the level list's cog and from the pause screen, each leading back.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P LooksCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_with_quick_ads()
set(PLAY_ARGS --data-dir ${WORK}/data --content-dir ${WORK}/content --pref GDPR_APPLIED=i:1)
# 44 points or more: what a finger can hit.
set(finger "^(4[4-9]|[5-9][0-9]|[1-9][0-9][0-9])([.][0-9]*)?$")

string(CONCAT script "280 wait LevelView_1/GemBtn\n282 tap LevelView_1/GemBtn\n300 wait CloseBtn\n302 dump ${WORK}/gems.json\n"
       "304 tap CloseBtn\n320 wait PlayerSettingsButton\n322 dump ${WORK}/list.json\n324 tap PlayerSettingsButton\n"
       "340 wait VibrationButton\n342 dump ${WORK}/settings.json\n344 tap VibrationButton\n350 tap BackButton\n"
       "370 wait PlayerSettingsButton\n")
play(list "${script}")
records_from_dump(${WORK}/gems.json gems)
expect_record(gems "a price not covered: the shop says why" name=ReasonLabel "text=Not enough gems: 150 more needed" active=true)
records_from_dump(${WORK}/list.json list)
expect_record(list "the list's cog" name=PlayerSettingsButton interactable=true "rect.2~${finger}" "rect.3~${finger}")
records_from_dump(${WORK}/settings.json settings)
expect_record(settings "settings: music" name=MusicSlider "rect.3~${finger}")
expect_record(settings "settings: the volume shown" name=Value text=100%)
expect_record(settings "settings: vibration" name=VibrationButton "rect.2~${finger}" "rect.3~${finger}")
expect_record(settings "settings: calibrate" name=CalibrateButton image=rounded)
scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,MainScene,GemsShop,PlayerSettings,MainScene")
  message(FATAL_ERROR "list: scenes ${seen}")
endif()

# From a level: the BLADES button is rounded; the pause screen's cog beside SETTINGS leads to the
# player's settings and back into the level; the tuning panel's buttons are rounded too.
string(CONCAT script "20 dump ${WORK}/level.json\n22 tap PauseButton\n26 dump ${WORK}/pause.json\n28 tap PlayerSettingsButton\n"
       "40 wait VibrationButton\n42 tap BackButton\n60 wait PauseButton\n62 tap PauseButton\n66 tap SettingsButton\n"
       "80 wait OverlaysButton\n82 dump ${WORK}/tuning.json\n")
play(level "${script}" --level 0)
records_from_dump(${WORK}/level.json level)
expect_record(level "the level's blades button" name=BladeShopButton image=rounded)
records_from_dump(${WORK}/pause.json pause)
expect_record(pause "the pause screen's cog" name=PlayerSettingsButton interactable=true "rect.2~${finger}" "rect.3~${finger}")
records_from_dump(${WORK}/tuning.json tuning)
foreach(button BackButton OverlaysButton CalibrateButton CalibrationResetButton)
  expect_record(tuning "the tuning panel's ${button}" name=${button} image=rounded)
endforeach()
scenes_of(trace seen)
if(NOT seen STREQUAL "GameScene,PlayerSettings,GameScene,Settings")
  message(FATAL_ERROR "level: scenes ${seen}")
endif()
