# The end of a level played through the game binary with input scripts (headless):
#   1. a won level plays out and shows the results with its stars and gems; MENU goes back to
#      the level list, whose gems counter counts up by the gems just earned
#   2. a bomb shows the failure screen and the revive count-down; a revive by video goes one
#      second back and plays on; after three revives the fourth bomb goes straight to the results
#   3. pause and continue from the pause button and from the window losing focus
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P LevelEndCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(PLAY_ARGS)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)

# 1. Level 0 won by the bot with 500 gems in the wallet: the results, then MENU.
set(won --level 0 --autoplay --pref GEMS_COUNT=i:500)
play(won "" ${won} --data-dir ${WORK}/won_a)
expect_in("${out}" "^level=0 result=won .* stars=3" "won: the results line")
expect_in("${trace}" "\"event\":\"results\",\"level\":0,\"score\":290,\"best\":290,\"newBest\":true,\"combo\":29,\"highest\":29,\"stars\":3,\"gems\":100" "won: the results")
string(REGEX MATCH "\"frame\":([0-9]+),\"t\":[0-9.]+,\"event\":\"results\"" found "${trace}")
set(at ${CMAKE_MATCH_1})
math(EXPR dump "${at} + 100")
math(EXPR menu "${at} + 101")
math(EXPR early "${menu} + 20")
math(EXPR late "${menu} + 200")
math(EXPR last "${late} + 2")
play(menu "${dump} dump ${WORK}/results.json\n${menu} tap MENU\n${early} dump ${WORK}/list_early.json\n${late} dump ${WORK}/list_late.json\n"
     ${won} --data-dir ${WORK}/won_b --frames ${last})
file(READ ${WORK}/results.json results)
expect_in("${results}" "ResultsPanel/Star3\",[^}]*\"image\":\"star\"" "won: the third star lit")
expect_in("${results}" "GemsBox/GemsLabel\",\"name\":\"GemsLabel\",\"text\":\"100\"" "won: the gems counted to 100")
expect_in("${results}" "\"name\":\"NewBest\",[^}]*\"active\":true" "won: a first run is a new best")
expect_in("${trace}" "\"event\":\"gems\",\"balance\":600" "won: the gems in the wallet")
expect_in("${trace}" "\"event\":\"scene_loaded\",\"name\":\"MainScene\"" "won: back to the list")
set(counter "TopBar/GemsCounter/GemsLabel\",\"name\":\"GemsLabel\",\"text\":\"")
file(READ ${WORK}/list_early.json early_list)
if(NOT early_list MATCHES "${counter}(5[0-9][0-9])\"")
  message(FATAL_ERROR "won: the list's counter is not counting up from 500")
endif()
file(READ ${WORK}/list_late.json late_list)
expect_in("${late_list}" "${counter}600\"" "won: the list's counter at 600")

# 2. A bomb in the avatar's lane, on a level opened from the list with ads on and a network that
#    always fills: the avatar stays in its lane, so each revive meets the same bomb again.
file(COPY ${CONTENT}/ DESTINATION ${WORK}/content)
file(APPEND ${WORK}/content/settings.ini
     "\nads.network.init_seconds = 0.05\nads.network.load_seconds = 0.05\nads.network.fill_rate = 1\n"
     "ads.network.rewarded_seconds = 0.5\n")
file(READ ${WORK}/content/Preset/Preset.json catalogue)
string(FIND "${catalogue}" "{" start)
string(SUBSTRING "${catalogue}" ${start} -1 catalogue)
string(JSON level GET "${catalogue}" levels 0)
string(JSON level SET "${level}" id 3)
string(JSON level SET "${level}" notes "[{\"ticks\":192,\"midi\":2,\"velocity\":0.9},{\"ticks\":576,\"midi\":2,\"velocity\":0.2},{\"ticks\":960,\"midi\":2,\"velocity\":0.9}]")
string(JSON catalogue SET "${catalogue}" levels 3 "${level}")
file(WRITE ${WORK}/content/Preset/Preset.json "${catalogue}")
set(script "280 wait LevelView_3/Play\n281 tap LevelView_3/Play\n290 wait TOUCH TO START\n")
foreach(round 1 2 3)
  math(EXPR base "290 + ${round} * 20")
  math(EXPR f1 "${base} + 1")
  math(EXPR f2 "${base} + 2")
  math(EXPR f3 "${base} + 3")
  math(EXPR f4 "${base} + 4")
  math(EXPR f5 "${base} + 6")
  math(EXPR f6 "${base} + 7")
  math(EXPR f7 "${base} + 9")
  string(APPEND script "${base} down 0.5 0.3\n${f1} up 0.5 0.3\n${f2} wait ReviveBtn\n${f3} dump ${WORK}/revive${round}.json\n${f4} tap ReviveBtn\n${f5} wait Reward earned\n${f6} tap AdScreen/Close\n${f7} wait TOUCH TO START\n")
endforeach()
string(APPEND script "380 down 0.5 0.3\n381 up 0.5 0.3\n382 wait PLAY NEXT\n383 dump ${WORK}/failed.json\n")
play(bombs "${script}" --data-dir ${WORK}/bombs --content-dir ${WORK}/content --pref GDPR_APPLIED=i:1)
count_of("${trace}" "\"event\":\"bomb\"" bombs)
count_of("${trace}" "\"event\":\"revive\"" revives)
count_of("${trace}" "\"name\":\"ReviveScreen\",\"shown\":true" offers)
if(NOT bombs EQUAL 4 OR NOT revives EQUAL 3 OR NOT offers EQUAL 3)
  message(FATAL_ERROR "bombs: ${bombs} bombs, ${offers} revive offers, ${revives} revives (4, 3, 3 expected)")
endif()
expect_in("${trace}" "\"name\":\"DieScreen\",\"shown\":true" "bombs: the failure screen")
file(READ ${WORK}/revive1.json offer)
expect_in("${offer}" "\"name\":\"ProgressText\",\"text\":\"[123]\"" "bombs: the count-down")
# One second back: the bomb lies 3.6 s into the song, the revive puts the song at 2.6 s.
expect_in("${trace}" "\"event\":\"revive\",\"trackZ\":-[0-9.]+,\"songTime\":2\\.[5-6]" "bombs: one second back")
expect_in("${trace}" "\"event\":\"results\",\"level\":3,[^}]*\"stars\":[0-9],\"gems\":[0-9]+" "bombs: the results after the fourth")
expect_in("${out}" "^level=3 result=failed" "bombs: the results line")
file(READ ${WORK}/failed.json failed)
expect_in("${failed}" "\"name\":\"ResultsPanel\",[^}]*\"active\":true" "bombs: the results panel")

# 3. Pause from its button and from the window losing focus; each continue waits for a touch.
play(pause "1 down 0.5 0.3\n2 up 0.5 0.3\n200 tap PauseButton\n202 dump ${WORK}/pause.json\n230 tap CONTINUE\n250 down 0.5 0.3\n251 up 0.5 0.3\n300 focus lost\n330 tap CONTINUE\n350 down 0.5 0.3\n351 up 0.5 0.3\n"
     --level 0 --data-dir ${WORK}/pause --frames 400)
count_of("${trace}" "\"event\":\"pause\"" pauses)
count_of("${trace}" "\"event\":\"continue\"" continues)
if(NOT pauses EQUAL 2 OR NOT continues EQUAL 2)
  message(FATAL_ERROR "pause: ${pauses} pauses and ${continues} continues")
endif()
file(READ ${WORK}/pause.json paused)
expect_in("${paused}" "\"name\":\"ContinueButton\",[^}]*\"interactable\":true" "pause: the pause screen")
# The track stands from the pause until the touch after continue.
string(REGEX MATCHALL "\"event\":\"(pause|continue)\",\"trackZ\":(-?[0-9.]+)" stops "${trace}")
list(GET stops 0 p1)
list(GET stops 1 c1)
string(REGEX REPLACE ".*trackZ\":" "" p1 "${p1}")
string(REGEX REPLACE ".*trackZ\":" "" c1 "${c1}")
if(NOT p1 STREQUAL c1)
  message(FATAL_ERROR "pause: the track moved while paused (${p1} to ${c1})")
endif()
expect_in("${out}" "^level=0 result=unfinished" "pause: still playing")
message(STATUS "level end: won with results and gems counted up, revives and the fourth bomb, pause and continue")
