# Reads the committed module with other players (xmp and openmpt123) and checks that they see a
# 4-channel, 31-instrument module with the song length written in its header, lasting 1:39.8
# (the intro and one pass of the loop). Both tools exit 0 even when a file fails to load, so
# their reports are read.
# Called with -DMODULE=<music/vododara.dat> -DXMP=<xmp> -DOPENMPT123=<openmpt123>.
file(READ ${MODULE} songLengthHex OFFSET 950 LIMIT 1 HEX)
math(EXPR songLength "0x${songLengthHex}")
if(songLength LESS 8)
  message(FATAL_ERROR "song length ${songLength}: fewer than 8 positions")
endif()

execute_process(COMMAND ${XMP} -v --load-only ${MODULE}
                OUTPUT_VARIABLE xmpOut ERROR_VARIABLE xmpErr)
set(xmpReport "${xmpOut}${xmpErr}")
foreach(expected
    "Module type  : Protracker M\\.K\\."
    "Module length: ${songLength} patterns"
    "Instruments  : 31\n"
    "Channels     : 4 "
    "Duration     : 1min(39|40)s")
  if(NOT xmpReport MATCHES "${expected}")
    message(FATAL_ERROR "xmp does not report '${expected}':\n${xmpReport}")
  endif()
endforeach()

execute_process(COMMAND ${OPENMPT123} --info ${MODULE}
                OUTPUT_VARIABLE mptOut ERROR_VARIABLE mptErr)
set(mptReport "${mptOut}${mptErr}")
foreach(expected
    "Type\\.+: mod \\(ProTracker MOD \\(M\\.K\\.\\)\\)"
    "Channels\\.+: 4\n"
    "Orders\\.+: ${songLength}\n"
    "Samples\\.+: 31\n"
    "Duration\\.+: 01:39\\.")
  if(NOT mptReport MATCHES "${expected}")
    message(FATAL_ERROR "openmpt123 does not report '${expected}':\n${mptReport}")
  endif()
endforeach()
