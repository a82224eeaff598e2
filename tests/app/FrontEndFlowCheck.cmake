# Walks the screens around the level as a new player would, with input scripts run by the game
# itself (headless), and checks what the trace and the UI dumps say:
#   1. a first start: the intro, the consent screen, accept, straight into the first level
#   2. a later start: the level list with every level of the catalogue, their stars and locks
#   3. a preview started and stopped, the cards told which one plays
#   4. a locked level bought with gems, the wallet paying for it
#   5. a locked level opened by a rewarded video, still open at the next visit
#   6. the last played level, twelfth in the list, brought into view
# The content is the build's, with a catalogue of twelve levels and an ad network that always
# fills and plays short videos.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P FrontEndFlowCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_with_quick_ads()

# Twelve levels: the three packaged ones (an open one, one for 150 gems, one for a video) and
# nine open copies of them.
file(READ ${WORK}/content/Preset/Preset.json catalogue)
string(FIND "${catalogue}" "{" start)
string(SUBSTRING "${catalogue}" ${start} -1 catalogue) # past the byte-order mark
foreach(id RANGE 3 11)
  math(EXPR from "${id} % 3")
  string(JSON level GET "${catalogue}" levels ${from})
  string(JSON level SET "${level}" id ${id})
  string(JSON level SET "${level}" name "\"Level ${id}\"")
  string(JSON level SET "${level}" gems 0)
  string(JSON level SET "${level}" ads 0)
  string(JSON catalogue SET "${catalogue}" levels ${id} "${level}")
endforeach()
file(WRITE ${WORK}/content/Preset/Preset.json "${catalogue}")

set(data ${WORK}/data)
set(PLAY_ARGS --data-dir ${data} --content-dir ${WORK}/content)
set(card "MainCanvas/Menu/UI/LevelScroll/Viewport/LevelList/LevelView_")

# 1. First start: the consent screen after the intro's four and a half seconds; accepting it
#    goes straight into the first level, which the bot then plays.
play(first "268 dump ${WORK}/intro.json\n275 dump ${WORK}/consent.json\n280 tap ACCEPT\n" --autoplay)
scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,GDPR,GameScene")
  message(FATAL_ERROR "first start: scenes ${seen}")
endif()
expect_record(trace "first start: the consent screen at 4.5 s" frame=270 event=scene_loaded name=GDPR)
expect_in("${out}" "^level=0 result=won " "first start: the first level")
records_from_dump(${WORK}/consent.json consent)
expect_record(consent "consent screen" name=AcceptButton text=null active=true interactable=true)
expect_record(consent "consent screen: terms" name=TermsButton)
expect_record(consent "consent screen: policy" name=PolicyButton)
records_from_dump(${WORK}/intro.json intro)
expect_record(intro "intro: the logo" name=Title text=PLEXA)

# 2. A later start: the list, not the consent screen, with all twelve levels; the level just
#    won shows three stars, the priced ones their locks.
play(list "281 dump ${WORK}/list.json\n")
scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,MainScene")
  message(FATAL_ERROR "later start: scenes ${seen}")
endif()
expect_in("${out}" "^scene=MainScene result=none" "later start")
records_from_dump(${WORK}/list.json list)
foreach(id RANGE 0 11)
  expect_record(list "later start: the card of level ${id}" path=${card}${id})
endforeach()
expect_record(list "later start: a title" path=${card}0/Name name=Name "text=First Light")
expect_record(list "later start: three stars" path=${card}0/ProgressSection/Star3 image=star)
expect_record(list "later start: a price" path=${card}1/UnlockSection/GemBtn/GemsLabel name=GemsLabel text=150)
expect_record(list "later start: a video unlock" path=${card}2/UnlockSection/Unlock interactable=true)
expect_no_record(list "later start: a locked level's play button" path=${card}1/Play)
expect_record(list "later start: a cover" path=${card}0/CoverFrame/Cover image=texture)

# 3. The last played level's preview starts by itself; another card's preview replaces it, and
#    its stop button stops it.
play(preview "280 wait LevelView_0/Stop\n290 tap LevelView_3/Preview\n295 wait LevelView_3/Stop\n300 tap LevelView_3/Stop\n305 dump ${WORK}/preview.json\n")
record_values(trace "level;state" previews event=preview)
if(NOT previews STREQUAL "0 started;0 stopped;3 started;3 stopped")
  message(FATAL_ERROR "preview: ${previews}")
endif()

# 4. Level 1 for 150 of 200 gems: paid, unlocked and started.
play(gems "280 wait LevelView_1/GemBtn\n281 tap LevelView_1/GemBtn\n" --pref GEMS_COUNT=i:200 --frames 400)
expect_record(trace "gems: the payment" event=gems balance=50)
scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,MainScene,GameScene")
  message(FATAL_ERROR "gems: scenes ${seen}")
endif()
expect_in("${out}" "^level=1 " "gems: the level bought")

# 5. Level 2 by a rewarded video watched to its end, then closed; at the next visit it is open.
play(video "280 wait LevelView_2/Unlock\n281 tap LevelView_2/Unlock\n290 wait Reward earned\n291 tap AdScreen/Close\n" --frames 400)
expect_record(trace "video: the reward" event=ad kind=rewarded placement=unlock state=rewarded)
scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,MainScene,GameScene")
  message(FATAL_ERROR "video: scenes ${seen}")
endif()
expect_in("${out}" "^level=2 " "video: the level opened")
play(again "281 dump ${WORK}/again.json\n")
records_from_dump(${WORK}/again.json again)
expect_record(again "next visit: level 2 open" path=${card}2/Play interactable=true)

# 6. The last played level is the twelfth card: the list opens scrolled to it.
play(view "285 dump ${WORK}/view.json\n" --pref LEVEL_ID=i:11)
records_from_dump(${WORK}/view.json view)
expect_record(view "view: the twelfth card in view" path=${card}11 visible=true)
expect_record(view "view: the first card scrolled away" path=${card}0 visible=false)
message(STATUS "front end: first start, list, preview, gems, video and view all as expected")
