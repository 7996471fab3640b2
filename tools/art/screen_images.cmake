# Generates the source of the four built-in screen images from art/*.txt with corvo-artc.
# Included from the top-level list, so the generated source belongs to the directory that
# builds corvo_core. A source that breaks its screen's rules fails the build.
set(CORVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(CORVO_SCREEN_IMAGES_SOURCE ${CORVO_GENERATED_DIR}/screen/images.cpp)
set(CORVO_SCREEN_IMAGES_TARGET corvo_screen_images)

set(_corvoArtDir ${CMAKE_CURRENT_SOURCE_DIR}/art)
add_custom_command(OUTPUT ${CORVO_SCREEN_IMAGES_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVO_GENERATED_DIR}/screen
  COMMAND corvo-artc ${CORVO_SCREEN_IMAGES_SOURCE}
          title=${_corvoArtDir}/title.txt menu=${_corvoArtDir}/menu.txt
          questionnaire=${_corvoArtDir}/questionnaire.txt goodbye=${_corvoArtDir}/goodbye.txt
  DEPENDS corvo-artc ${_corvoArtDir}/title.txt ${_corvoArtDir}/menu.txt
          ${_corvoArtDir}/questionnaire.txt ${_corvoArtDir}/goodbye.txt
  COMMENT "Converting the screen art")
add_custom_target(${CORVO_SCREEN_IMAGES_TARGET} DEPENDS ${CORVO_SCREEN_IMAGES_SOURCE})
unset(_corvoArtDir)
