# Runs the composer and compares what it writes with the committed module, byte for byte.
# Called with -DCOMPOSER=<tool> -DCOMMITTED=<music/vododara.dat> -DOUTPUT=<scratch file>.
execute_process(COMMAND ${COMPOSER} ${OUTPUT} RESULT_VARIABLE composed)
if(NOT composed EQUAL 0)
  message(FATAL_ERROR "corvo-compose failed: ${composed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "the committed module differs from what corvo-compose writes; "
                      "rebuild it with the compose-module target")
endif()
