# The group's contacts in the closing message as build settings: the board's name and number
# (third line) and two e-mail addresses (fourth line). A value that does not fit its row of the
# questionnaire's prompt area fails the configure step, naming the setting and the room left.
#
#   corvo_write_contacts(<folder> <board name> <board number> <first e-mail> <second e-mail>)
#     checks the values and writes <folder>/closing_contacts.h for app/questionnaire.cpp.

set(CORVO_BOARD_NAME "Hollowmere" CACHE STRING
    "Name of the bulletin board in the closing message")
set(CORVO_BOARD_NUMBER "555-0173" CACHE STRING
    "Telephone number of the bulletin board in the closing message")
# The two addresses are set with the group's other identities in identities.cmake, included
# before this file.

# A row of the prompt area: from column 13 up to the frame, 63 characters (kPromptArea in
# screen/layout.h; the questionnaire asserts that the two agree).
set(CORVO_CLOSING_ROW_CHARS 63)
# Third line: "<name> at <number>" and the role's ending, the longest being ".. Or email it to:".
set(_corvoBoardRoom 41)  # 63 - 4 (" at ") - 18
# Fourth line: "<first> or <second> via internet email".
set(_corvoEmailRoom 40)  # 63 - 4 (" or ") - 19

set(_corvoContactsTemplate ${CMAKE_CURRENT_LIST_DIR}/closing_contacts.h.in)

# Fails the configure step unless the value is one or more printable ASCII characters without
# "|", the typewriter's end mark.
function(_corvo_check_contact setting value)
  string(LENGTH "${value}" length)
  if(length EQUAL 0)
    message(FATAL_ERROR "${setting} is empty: the closing message needs a value for it")
  endif()
  if(NOT value MATCHES "^[ -{}~]+$")
    message(FATAL_ERROR "${setting} (\"${value}\") holds a character the closing message cannot "
                        "show: use printable ASCII characters other than \"|\"")
  endif()
endfunction()

# Fails unless the two values fit the room of their line together, naming the one that overflows
# and what it has left.
function(_corvo_check_pair line room firstSetting first secondSetting second)
  string(LENGTH "${first}" firstLength)
  string(LENGTH "${second}" secondLength)
  if(firstLength GREATER_EQUAL room)
    math(EXPR over "${firstLength} - ${room} + 1")
    message(FATAL_ERROR
      "${firstSetting} (\"${first}\") is ${firstLength} characters long: ${line} has room for "
      "${room} characters of ${firstSetting} and ${secondSetting} together, and "
      "${secondSetting} needs at least one; shorten ${firstSetting} by ${over}")
  endif()
  math(EXPR left "${room} - ${firstLength}")
  if(secondLength GREATER left)
    math(EXPR over "${secondLength} - ${left}")
    message(FATAL_ERROR
      "${secondSetting} (\"${second}\") is ${secondLength} characters long: ${line} has room for "
      "${room} characters of ${firstSetting} and ${secondSetting} together; ${firstSetting} "
      "takes ${firstLength}, which leaves ${left} for ${secondSetting}; shorten it by ${over}")
  endif()
endfunction()

# The value as the body of a C++ string literal.
function(_corvo_c_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(corvo_write_contacts folder boardName boardNumber firstEmail secondEmail)
  _corvo_check_contact(CORVO_BOARD_NAME "${boardName}")
  _corvo_check_contact(CORVO_BOARD_NUMBER "${boardNumber}")
  _corvo_check_contact(CORVO_CONTACT_EMAIL_1 "${firstEmail}")
  _corvo_check_contact(CORVO_CONTACT_EMAIL_2 "${secondEmail}")
  _corvo_check_pair("the third line of the closing message (\"<name> at <number>.. Or email it to:\")"
                    ${_corvoBoardRoom} CORVO_BOARD_NAME "${boardName}"
                    CORVO_BOARD_NUMBER "${boardNumber}")
  _corvo_check_pair("the fourth line of the closing message (\"<first> or <second> via internet email\")"
                    ${_corvoEmailRoom} CORVO_CONTACT_EMAIL_1 "${firstEmail}"
                    CORVO_CONTACT_EMAIL_2 "${secondEmail}")
  _corvo_c_string(CORVO_BOARD_NAME_TEXT "${boardName}")
  _corvo_c_string(CORVO_BOARD_NUMBER_TEXT "${boardNumber}")
  _corvo_c_string(CORVO_FIRST_EMAIL_TEXT "${firstEmail}")
  _corvo_c_string(CORVO_SECOND_EMAIL_TEXT "${secondEmail}")
  configure_file(${_corvoContactsTemplate} ${folder}/closing_contacts.h @ONLY)
endfunction()
