# Generates the source of the four built-in screen images from art/*.txt with corvo-artc.
# Included from screen/CMakeLists.txt, so the generated source belongs to the directory that
# builds corvo_screen. A source that breaks its screen's rules fails the build. Sets
# CORVO_GENERATED_DIR and CORVO_SCREEN_IMAGES_SOURCE (the generated source).
set(CORVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(CORVO_SCREEN_IMAGES_SOURCE ${CORVO_GENERATED_DIR}/screen/images.cpp)

set(_corvoArtDir ${PROJECT_SOURCE_DIR}/art)
add_custom_command(OUTPUT ${CORVO_SCREEN_IMAGES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVO_GENERATED_DIR}/screen
  COMMAND corvo-artc ${CORVO_SCREEN_IMAGES_SOURCE}
          title=${_corvoArtDir}/title.txt menu=${_corvoArtDir}/menu.txt
          questionnaire=${_corvoArtDir}/questionnaire.txt goodbye=${_corvoArtDir}/goodbye.txt
  DEPENDS corvo-artc ${_corvoArtDir}/title.txt ${_corvoArtDir}/menu.txt
          ${_corvoArtDir}/questionnaire.txt ${_corvoArtDir}/goodbye.txt
  COMMENT "Converting the screen art")
unset(_corvoArtDir)
