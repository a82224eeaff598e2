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
scenes_of("${trace}" seen)
if(NOT seen STREQUAL "Intro,GDPR,GameScene")
  message(FATAL_ERROR "first start: scenes ${seen}")
endif()
expect_in("${trace}" "\"frame\":270,[^}]*\"scene_loaded\",\"name\":\"GDPR\"" "first start: the consent screen at 4.5 s")
expect_in("${out}" "^level=0 result=won " "first start: the first level")
file(READ ${WORK}/consent.json consent)
expect_in("${consent}" "\"name\":\"AcceptButton\",\"text\":null,\"active\":true,\"interactable\":true" "consent screen")
expect_in("${consent}" "\"name\":\"TermsButton\"" "consent screen: terms")
expect_in("${consent}" "\"name\":\"PolicyButton\"" "consent screen: policy")
file(READ ${WORK}/intro.json intro)
expect_in("${intro}" "\"name\":\"Title\",\"text\":\"PLEXA\"" "intro: the logo")

# 2. A later start: the list, not the consent screen, with all twelve levels; the level just
#    won shows three stars, the priced ones their locks.
play(list "281 dump ${WORK}/list.json\n")
scenes_of("${trace}" seen)
if(NOT seen STREQUAL "Intro,MainScene")
  message(FATAL_ERROR "later start: scenes ${seen}")
endif()
expect_in("${out}" "^scene=MainScene result=none" "later start")
file(READ ${WORK}/list.json list)
foreach(id RANGE 0 11)
  expect_in("${list}" "\"path\":\"${card}${id}\"" "later start: the card of level ${id}")
endforeach()
expect_in("${list}" "${card}0/Name\",\"name\":\"Name\",\"text\":\"First Light\"" "later start: a title")
expect_in("${list}" "${card}0/ProgressSection/Star3\",[^}]*\"image\":\"star\"" "later start: three stars")
expect_in("${list}" "${card}1/UnlockSection/GemBtn/GemsLabel\",\"name\":\"GemsLabel\",\"text\":\"150\"" "later start: a price")
expect_in("${list}" "${card}2/UnlockSection/Unlock\",[^}]*\"interactable\":true" "later start: a video unlock")
expect_not_in("${list}" "${card}1/Play\"" "later start: a locked level's play button")
expect_in("${list}" "${card}0/CoverFrame/Cover\",[^}]*\"image\":\"texture\"" "later start: a cover")

# 3. The last played level's preview starts by itself; another card's preview replaces it, and
#    its stop button stops it.
play(preview "280 wait LevelView_0/Stop\n290 tap LevelView_3/Preview\n295 wait LevelView_3/Stop\n300 tap LevelView_3/Stop\n305 dump ${WORK}/preview.json\n")
pairs_of("${trace}" "\"event\":\"preview\",\"level\":([0-9]+),\"state\":\"([a-z]+)\"" previews)
if(NOT previews STREQUAL "0 started;0 stopped;3 started;3 stopped")
  message(FATAL_ERROR "preview: ${previews}")
endif()

# 4. Level 1 for 150 of 200 gems: paid, unlocked and started.
play(gems "280 wait LevelView_1/GemBtn\n281 tap LevelView_1/GemBtn\n" --pref GEMS_COUNT=i:200 --frames 400)
expect_in("${trace}" "\"event\":\"gems\",\"balance\":50" "gems: the payment")
scenes_of("${trace}" seen)
if(NOT seen STREQUAL "Intro,MainScene,GameScene")
  message(FATAL_ERROR "gems: scenes ${seen}")
endif()
expect_in("${out}" "^level=1 " "gems: the level bought")

# 5. Level 2 by a rewarded video watched to its end, then closed; at the next visit it is open.
play(video "280 wait LevelView_2/Unlock\n281 tap LevelView_2/Unlock\n290 wait Reward earned\n291 tap AdScreen/Close\n" --frames 400)
expect_in("${trace}" "\"event\":\"ad\",\"kind\":\"rewarded\",\"placement\":\"unlock\",\"state\":\"rewarded\"" "video: the reward")
scenes_of("${trace}" seen)
if(NOT seen STREQUAL "Intro,MainScene,GameScene")
  message(FATAL_ERROR "video: scenes ${seen}")
endif()
expect_in("${out}" "^level=2 " "video: the level opened")
play(again "281 dump ${WORK}/again.json\n")
file(READ ${WORK}/again.json again)
expect_in("${again}" "${card}2/Play\",[^}]*\"interactable\":true" "next visit: level 2 open")

# 6. The last played level is the twelfth card: the list opens scrolled to it.
play(view "285 dump ${WORK}/view.json\n" --pref LEVEL_ID=i:11)
file(READ ${WORK}/view.json view)
expect_in("${view}" "\"path\":\"${card}11\",[^}]*\"visible\":true" "view: the twelfth card in view")
expect_in("${view}" "\"path\":\"${card}0\",[^}]*\"visible\":false" "view: the first card scrolled away")
message(STATUS "front end: first start, list, preview, gems, video and view all as expected")
