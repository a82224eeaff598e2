# The game's economy walked through the game binary with input scripts (headless), as a new
# player would:
#   1. the gems shop gives the daily 100 once, then 300 for a video; a blade too dear opens the
#      gems shop and unlocks nothing; a blade bought with gems is equipped, and the next level's
#      results add its bonus
#   2. a blade priced in three videos: two watched on one visit, the third on the next unlocks
#      and equips it; the daily gift is not offered again the same day
# The content is the build's, with an ad network that always fills and plays short videos.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P ShopFlowCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_with_quick_ads()
set(PLAY_ARGS --data-dir ${WORK}/data --content-dir ${WORK}/content --pref GDPR_APPLIED=i:1)

# A rewarded video from frame F: tapped, watched to its end, closed.
function(video_at frame button result)
  math(EXPR wait "${frame} + 3")
  math(EXPR close "${frame} + 4")
  set(${result} "${frame} tap ${button}\n${wait} wait Reward earned\n${close} tap AdScreen/Close\n" PARENT_SCOPE)
endfunction()

# 1. Daily gift, a video gift, a blade too dear (void_saber, 600), ember_edge (200, +10 %)
#    bought and carried into level 0, which the bot plays to the end.
string(CONCAT buy
       "1 wait AddGemButton\n2 tap AddGemButton\n5 wait FreeGemsBtn\n6 tap FreeGemsBtn\n"
       # with the bot on, a video watched to its end closes by itself
       "60 tap FreeAdsButton\n63 wait 400\n72 tap ShopPanel/CloseBtn\n"
       "130 tap BladeShopButton\n133 wait void_saber\n134 tap void_saber\n"
       "190 tap GemsBuyBtn\n193 wait FreeAdsButton\n194 dump ${WORK}/too_dear.json\n196 tap ShopPanel/CloseBtn\n"
       "250 tap ember_edge\n310 tap GemsBuyBtn\n370 tap TopBar/CloseBtn\n")
play(buy "${buy}" --autoplay)
scenes_of(trace seen)
if(NOT seen STREQUAL "Intro,MainScene,GemsShop,BladeShop,GemsShop,GameScene")
  message(FATAL_ERROR "buy: scenes ${seen}")
endif()
record_values(trace "kind;amount" gifts event=gift)
if(NOT gifts STREQUAL "daily 100;video 300")
  message(FATAL_ERROR "buy: gifts ${gifts}")
endif()
records_from_dump(${WORK}/too_dear.json too_dear)
expect_record(too_dear "buy: the gems shop over the blade shop" name=FreeAdsButton active=true)
count_records(trace unlocks event=unlock)
if(NOT unlocks EQUAL 1)
  message(FATAL_ERROR "buy: ${unlocks} unlocks, one expected (the dear blade stays locked)")
endif()
expect_record(trace "buy: ember_edge by gems" event=unlock kind=blade id=1 by=gems)
expect_record(trace "buy: the payment" event=gems balance=200)
expect_record(trace "buy: equipped" event=equip blade=1)
expect_in("${out}" "^level=0 result=won " "buy: the level")
expect_record(trace "buy: 100 gems and the blade's 10 %" event=results stars=3 gems=110)

# 2. frost_fang (three videos): two on this visit, the third on the next.
video_at(60 AdsBuyBtn first)
# the next video loads in real time while the frames race on: it gets a few hundred of them
video_at(400 AdsBuyBtn second)
string(CONCAT videos "1 wait BladeShopButton\n2 tap BladeShopButton\n5 wait frost_fang\n6 tap frost_fang\n"
       "${first}${second}410 wait 2/3\n411 dump ${WORK}/two_of_three.json\n")
play(videos "${videos}")
count_records(trace unlocks event=unlock)
if(NOT unlocks EQUAL 0)
  message(FATAL_ERROR "videos: unlocked after two of three videos")
endif()
records_from_dump(${WORK}/two_of_three.json two)
expect_record(two "videos: the counter" name=AdsCounter text=2/3)
video_at(60 AdsBuyBtn third)
string(CONCAT again "1 wait BladeShopButton\n2 tap BladeShopButton\n5 wait frost_fang\n6 tap frost_fang\n"
       "${third}70 wait frost_fang/Equipped\n71 tap TopBar/CloseBtn\n"
       "80 tap AddGemButton\n83 wait FreeAdsButton\n84 dump ${WORK}/same_day.json\n")
play(again "${again}")
expect_record(trace "again: frost_fang by videos" event=unlock kind=blade id=2 by=ads)
expect_record(trace "again: equipped" event=equip blade=2)
records_from_dump(${WORK}/same_day.json same_day)
expect_no_record(same_day "again: the daily gift twice in a day" name=FreeGemsBtn active=true)
message(STATUS "shops: gifts, a blade bought and carried into a level, a blade opened by videos over two visits")
