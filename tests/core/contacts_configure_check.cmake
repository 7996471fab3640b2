# Configures the source tree in scratch folders with contacts that do not fit the closing
# message and checks that each configure fails with the message naming the setting and the
# room left. Called with -DSOURCE=<tree> -DSCRATCH=<folder>.
set(failures "")

# expect_failure(<NAME=value> <message>): the configure with that setting fails with the message.
function(expect_failure setting expected)
  string(MD5 name "${setting}")
  set(folder ${SCRATCH}/${name})
  file(REMOVE_RECURSE ${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${folder} -D${setting}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  file(REMOVE_RECURSE ${folder})
  # CMake wraps a long message over lines: compare with the spaces and line ends folded.
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  string(FIND "${error}" "${expected}" at)
  if(result EQUAL 0)
    string(APPEND failures "\n-D${setting}: the configure succeeded")
  elseif(at EQUAL -1)
    string(APPEND failures "\n-D${setting}: no message \"${expected}\" in:\n${error}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect_failure("CORVO_BOARD_NUMBER=555-0173-0000-0000-0000-0000-0000"
  "CORVO_BOARD_NUMBER (\"555-0173-0000-0000-0000-0000-0000\") is 33 characters long: the third line of the closing message (\"<name> at <number>.. Or email it to:\") has room for 41 characters of CORVO_BOARD_NAME and CORVO_BOARD_NUMBER together; CORVO_BOARD_NAME takes 10, which leaves 31 for CORVO_BOARD_NUMBER; shorten it by 2")
expect_failure("CORVO_BOARD_NAME=The Longest Named Board Of The Whole Scene"
  "CORVO_BOARD_NAME (\"The Longest Named Board Of The Whole Scene\") is 42 characters long: the third line of the closing message (\"<name> at <number>.. Or email it to:\") has room for 41 characters of CORVO_BOARD_NAME and CORVO_BOARD_NUMBER together, and CORVO_BOARD_NUMBER needs at least one; shorten CORVO_BOARD_NAME by 2")
expect_failure("CORVO_CONTACT_EMAIL_2=recruitment@corvo.example"
  "CORVO_CONTACT_EMAIL_2 (\"recruitment@corvo.example\") is 25 characters long: the fourth line of the closing message (\"<first> or <second> via internet email\") has room for 40 characters of CORVO_CONTACT_EMAIL_1 and CORVO_CONTACT_EMAIL_2 together; CORVO_CONTACT_EMAIL_1 takes 17, which leaves 23 for CORVO_CONTACT_EMAIL_2; shorten it by 2")
expect_failure("CORVO_BOARD_NAME=Pipe|Dream"
  "CORVO_BOARD_NAME (\"Pipe|Dream\") holds a character the closing message cannot show: use printable ASCII characters other than \"|\"")
expect_failure("CORVO_CONTACT_EMAIL_1="
  "CORVO_CONTACT_EMAIL_1 is empty: the closing message needs a value for it")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
