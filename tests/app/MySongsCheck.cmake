# The player's own songs as a new player meets them, with input scripts run by the game
# (headless): a song and a file that is no song dropped into the songs folder show up under
# MY SONGS; the song is charted in the background and its card offers PLAY, the other card says
# why it can't be played; the song's chart at each difficulty, picked with the card's switch, is
# won by the bot with three stars, and each keeps its own record.
# Run as: cmake -DPLEXA=<game> -DCONTENT=<build content folder> -DWORK=<folder> -P MySongsCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/songs)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptedRun.cmake)
copy_content_with_quick_ads()
file(GLOB songs ${CONTENT}/server/shared/files/*/tracks/neon_drift.ogg)
list(GET songs 0 song)
file(COPY_FILE ${song} "${WORK}/songs/Night Drive.ogg")
file(WRITE "${WORK}/songs/liner notes.mp3" "Recorded live, not a song at all.\n")
set(PLAY_ARGS --data-dir ${WORK}/data --content-dir ${WORK}/content --songs-dir ${WORK}/songs
              --pref GDPR_APPLIED=i:1)

# 1. The list: both files have cards under MY SONGS; the song charts, the other file is refused.
play(list "280 wait Not a song the game can read\n282 dump ${WORK}/charting.json\n" --frames 290)
records_from_dump(${WORK}/charting.json cards)
set(song_name "path~MySongView_[0-9]+/Name$" name=Name)
record_values(cards "path;text" names ${song_name})
list(LENGTH names count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "list: ${count} song cards, not 2: ${names}")
endif()
expect_record(cards "list: the file that is no song" "text=Not a song the game can read")
find_records(cards songs ${song_name})
set(card)
foreach(i IN LISTS songs)
  record_field("${cards_${i}}" path path found)
  record_field("${cards_${i}}" text text found)
  if(NOT text STREQUAL "liner notes" AND path MATCHES "(MySongView_[0-9]+)/Name$")
    set(card ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT card)
  message(FATAL_ERROR "list: no card for the song: ${names}")
endif()

# 2. Each difficulty in turn (the card starts on MEDIUM; its switch goes on to HARD, then EASY):
#    won with three stars, under a level id of its own.
set(ids)
foreach(switches RANGE 0 2)
  set(script "280 wait ${card}/Play\n")
  set(frame 282)
  if(switches GREATER 0)
    string(APPEND script "${frame} tap ${card}/DifficultySwitch\n")
    math(EXPR frame "${frame} + 4")
  endif()
  string(APPEND script "${frame} tap ${card}/Play\n")
  play(difficulty_${switches} "${script}" --autoplay)
  record_values(trace "level;stars" results event=results)
  if(NOT results MATCHES "^([0-9]+) 3$")
    message(FATAL_ERROR "difficulty ${switches}: the results are '${results}', not one level won with 3 stars")
  endif()
  list(APPEND ids ${CMAKE_MATCH_1})
endforeach()
list(REMOVE_DUPLICATES ids)
list(LENGTH ids distinct)
if(NOT distinct EQUAL 3)
  message(FATAL_ERROR "the three difficulties were played as levels ${ids}, not three of their own")
endif()
