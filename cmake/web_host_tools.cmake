# The host tools of a web build: emscripten builds nothing that runs on the build machine, so the
# art and font converters come from a native build folder, CORVO_HOST_BUILD (./dev.sh web makes
# it first). The rules that run them stay the native build's own.
set(CORVO_HOST_BUILD "" CACHE PATH "A native build folder whose host tools the web build runs")
if(NOT EXISTS "${CORVO_HOST_BUILD}/tools/art/corvo-artc")
  message(FATAL_ERROR "The web build runs the host tools of a native build: set CORVO_HOST_BUILD "
                      "to a native build folder with tools/art built (./dev.sh web does)")
endif()
foreach(tool corvo-artc corvo-fontc)
  add_executable(${tool} IMPORTED)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${CORVO_HOST_BUILD}/tools/art/${tool})
endforeach()
include(${PROJECT_SOURCE_DIR}/tools/art/vga_fonts.cmake)
