# The console fonts the VGA font table is made from: CORVO_VGA_FONTS. Included by the art tools
# and by the web build, which runs the native corvo-fontc on them.
# No one console font holds every code page 437 glyph: the font table takes each glyph from the
# first of these that has it. They are the build machine's files, also under a cross toolchain.
find_file(CORVO_VGA_FONT NAMES FullGreek-VGA16.psf.gz PATHS /usr/share/consolefonts
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "An 8 x 16 VGA console font with a Unicode table")
find_file(CORVO_VGA_FALLBACK_FONT NAMES Uni2-VGA16.psf.gz PATHS /usr/share/consolefonts
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "A second 8 x 16 VGA console font for the glyphs the first lacks")
if(NOT CORVO_VGA_FONT OR NOT CORVO_VGA_FALLBACK_FONT)
  message(FATAL_ERROR "The VGA console fonts FullGreek-VGA16 and Uni2-VGA16 were not found in "
                      "/usr/share/consolefonts (Debian package console-setup-linux)")
endif()
set(CORVO_VGA_FONTS ${CORVO_VGA_FONT} ${CORVO_VGA_FALLBACK_FONT} CACHE INTERNAL
    "The console fonts the font table is made from, in order")
