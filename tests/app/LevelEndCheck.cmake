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
# The first and third parts play the build's content (reaching no server), the second its copy with quick ads.
copy_content_without_servers(${WORK}/plain_content)
set(plain --content-dir ${WORK}/plain_content)

# 1. Level 0 won by the bot with 500 gems in the wallet: the results, then MENU.
set(won --level 0 --autoplay ${plain} --pref GEMS_COUNT=i:500)
play(won "" ${won} --data-dir ${WORK}/won_a)
expect_in("${out}" "^level=0 result=won .* stars=3" "won: the results line")
expect_record(trace "won: the results" event=results level=0 score=290 best=290 newBest=true combo=29 highest=29 stars=3 gems=100)
record_values(trace frame at event=results)
list(GET at 0 at)
math(EXPR dump "${at} + 100")
math(EXPR menu "${at} + 101")
math(EXPR early "${menu} + 20")
math(EXPR late "${menu} + 200")
math(EXPR last "${late} + 2")
play(menu "${dump} dump ${WORK}/results.json\n${menu} tap MENU\n${early} dump ${WORK}/list_early.json\n${late} dump ${WORK}/list_late.json\n"
     ${won} --data-dir ${WORK}/won_b --frames ${last})
records_from_dump(${WORK}/results.json results)
expect_record(results "won: the third star lit" path~ResultsPanel/Star3$ image=star)
expect_record(results "won: the gems counted to 100" path~GemsBox/GemsLabel$ name=GemsLabel text=100)
expect_record(results "won: a first run is a new best" name=NewBest active=true)
expect_record(trace "won: the gems in the wallet" event=gems balance=600)
expect_record(trace "won: back to the list" event=scene_loaded name=MainScene)
set(counter path~TopBar/GemsCounter/GemsLabel$ name=GemsLabel)
records_from_dump(${WORK}/list_early.json early_list)
expect_record(early_list "won: the list's counter is not counting up from 500" ${counter} "text~^5[0-9][0-9]$")
records_from_dump(${WORK}/list_late.json late_list)
expect_record(late_list "won: the list's counter at 600" ${counter} text=600)

# 2. A bomb in the avatar's lane, on a level opened from the list with ads on and a network that
#    always fills: the avatar stays in its lane, so each revive meets the same bomb again.
copy_content_with_quick_ads()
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
count_records(trace bombs event=bomb)
count_records(trace revives event=revive)
count_records(trace offers name=ReviveScreen shown=true)
if(NOT bombs EQUAL 4 OR NOT revives EQUAL 3 OR NOT offers EQUAL 3)
  message(FATAL_ERROR "bombs: ${bombs} bombs, ${offers} revive offers, ${revives} revives (4, 3, 3 expected)")
endif()
expect_record(trace "bombs: the failure screen" name=DieScreen shown=true)
records_from_dump(${WORK}/revive1.json offer)
expect_record(offer "bombs: the count-down" name=ProgressText "text~^[123]$")
# One second back: the bomb lies 3.6 s into the song, the revive puts the song at 2.6 s.
expect_record(trace "bombs: one second back" event=revive "trackZ~^-[0-9.]+$" "songTime~^2\\.[5-6]")
expect_record(trace "bombs: the results after the fourth" event=results level=3 "stars~^[0-9]$" "gems~^[0-9]+$")
expect_in("${out}" "^level=3 result=failed" "bombs: the results line")
records_from_dump(${WORK}/failed.json failed)
expect_record(failed "bombs: the results panel" name=ResultsPanel active=true)

# 3. Pause from its button and from the window losing focus; each continue waits for a touch.
play(pause "1 down 0.5 0.3\n2 up 0.5 0.3\n200 tap PauseButton\n202 dump ${WORK}/pause.json\n230 tap CONTINUE\n250 down 0.5 0.3\n251 up 0.5 0.3\n300 focus lost\n330 tap CONTINUE\n350 down 0.5 0.3\n351 up 0.5 0.3\n"
     --level 0 ${plain} --data-dir ${WORK}/pause --frames 400)
count_records(trace pauses event=pause)
count_records(trace continues event=continue)
if(NOT pauses EQUAL 2 OR NOT continues EQUAL 2)
  message(FATAL_ERROR "pause: ${pauses} pauses and ${continues} continues")
endif()
records_from_dump(${WORK}/pause.json paused)
expect_record(paused "pause: the pause screen" name=ContinueButton interactable=true)
# The track stands from the pause until the touch after continue.
record_values(trace trackZ stops "event~^(pause|continue)$")
list(GET stops 0 p1)
list(GET stops 1 c1)
if(NOT p1 STREQUAL c1)
  message(FATAL_ERROR "pause: the track moved while paused (${p1} to ${c1})")
endif()
expect_in("${out}" "^level=0 result=unfinished" "pause: still playing")
message(STATUS "level end: won with results and gems counted up, revives and the fourth bomb, pause and continue")
