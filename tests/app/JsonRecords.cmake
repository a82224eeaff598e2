# What the scripted checks read from the game's JSON, compared field by field so that a check
# holds whatever order the game writes its keys in: the trace's lines and the UI dumps' nodes
# become records, <name>_size of them in <name>_0, <name>_1, ... in the caller's scope.
#
# A condition is "key=value" (the field is that value) or "key~regex" (the field matches it);
# "rect.2" is the third item of "rect". Strings compare without their quotes; true, false and
# null as JSON writes them; numbers as CMake writes them back (2.6 reads 2.6000000000000001, so
# a fraction is best matched with ~).

# The lines of a trace (a list of JSON lines) as the records `name`.
function(records_from_lines lines name)
  set(i 0)
  foreach(line IN LISTS lines)
    set(${name}_${i} "${line}" PARENT_SCOPE)
    math(EXPR i "${i} + 1")
  endforeach()
  set(${name}_size ${i} PARENT_SCOPE)
endfunction()

# The nodes of a UI dump (a file holding one JSON array) as the records `name`.
function(records_from_dump file name)
  file(READ ${file} json)
  string(JSON size ERROR_VARIABLE error LENGTH "${json}")
  if(NOT error STREQUAL "NOTFOUND")
    message(FATAL_ERROR "${file} is no JSON array: ${error}")
  endif()
  if(size GREATER 0)
    math(EXPR last "${size} - 1")
    foreach(i RANGE ${last})
      string(JSON node GET "${json}" ${i})
      set(${name}_${i} "${node}" PARENT_SCOPE)
    endforeach()
  endif()
  set(${name}_size ${size} PARENT_SCOPE)
endfunction()

# Hands the records `name` of a function's scope on to its caller.
macro(records_to_parent_scope name)
  set(${name}_size ${${name}_size} PARENT_SCOPE)
  if(${name}_size GREATER 0)
    math(EXPR _last "${${name}_size} - 1")
    foreach(_i RANGE ${_last})
      set(${name}_${_i} "${${name}_${_i}}" PARENT_SCOPE)
    endforeach()
  endif()
endmacro()

# The field `key` of the record `json` in `result`, and whether it has one in `found`.
function(record_field json key result found)
  string(REPLACE "." ";" path "${key}")
  string(JSON type ERROR_VARIABLE error TYPE "${json}" ${path})
  if(NOT error STREQUAL "NOTFOUND")
    set(${found} FALSE PARENT_SCOPE)
    return()
  endif()
  if(type STREQUAL "NULL")
    set(value null)
  elseif(type STREQUAL "BOOLEAN")
    string(JSON value GET "${json}" ${path})
    if(value)
      set(value true)
    else()
      set(value false)
    endif()
  else()
    string(JSON value GET "${json}" ${path})
  endif()
  set(${result} "${value}" PARENT_SCOPE)
  set(${found} TRUE PARENT_SCOPE)
endfunction()

# Whether the record `json` meets every condition after `result`.
function(record_matches json result)
  foreach(condition IN LISTS ARGN)
    if(NOT condition MATCHES "^([A-Za-z0-9_.]+)([=~])(.*)$")
      message(FATAL_ERROR "'${condition}' is no condition: key=value or key~regex")
    endif()
    set(key "${CMAKE_MATCH_1}")
    set(op "${CMAKE_MATCH_2}")
    set(expected "${CMAKE_MATCH_3}")
    record_field("${json}" "${key}" value found)
    if(NOT found OR (op STREQUAL "=" AND NOT value STREQUAL expected) OR (op STREQUAL "~" AND NOT value MATCHES "${expected}"))
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

# The indices of the records `name` that meet every condition after `result`, in order.
function(find_records name result)
  set(indices)
  if(${name}_size GREATER 0)
    math(EXPR last "${${name}_size} - 1")
    foreach(i RANGE ${last})
      record_matches("${${name}_${i}}" ok ${ARGN})
      if(ok)
        list(APPEND indices ${i})
      endif()
    endforeach()
  endif()
  set(${result} "${indices}" PARENT_SCOPE)
endfunction()

# How many records `name` meet every condition after `result`.
function(count_records name result)
  find_records(${name} indices ${ARGN})
  list(LENGTH indices n)
  set(${result} ${n} PARENT_SCOPE)
endfunction()

# The values of `fields` (a list of keys) in each record `name` meeting the conditions after
# `result`, as "A B;A B;...".
function(record_values name fields result)
  find_records(${name} indices ${ARGN})
  set(values)
  foreach(i IN LISTS indices)
    set(row)
    foreach(key IN LISTS fields)
      record_field("${${name}_${i}}" "${key}" value found)
      list(APPEND row "${value}")
    endforeach()
    list(JOIN row " " row)
    list(APPEND values "${row}")
  endforeach()
  set(${result} "${values}" PARENT_SCOPE)
endfunction()

# Fails with `what` unless some record `name` meets every condition after `what`.
function(expect_record name what)
  count_records(${name} n ${ARGN})
  if(n EQUAL 0)
    list(JOIN ARGN " " conditions)
    message(FATAL_ERROR "${what}: no ${name} record with ${conditions}")
  endif()
endfunction()

# Fails with `what` when some record `name` meets every condition after `what`.
function(expect_no_record name what)
  count_records(${name} n ${ARGN})
  if(NOT n EQUAL 0)
    list(JOIN ARGN " " conditions)
    message(FATAL_ERROR "${what}: ${n} ${name} records with ${conditions}, none expected")
  endif()
endfunction()
