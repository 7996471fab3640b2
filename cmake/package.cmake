# The Debian package (cpack -G DEB, or ./dev.sh package): corvo_<version>_<arch>.deb with the
# installed files under /usr and the run-time dependencies that dpkg-shlibdeps finds for the
# executable (libopenmpt0, libsdl2-2.0-0 and the C++ runtime).
set(CORVO_PACKAGE_MAINTAINER "Corvo <corvo@example.org>" CACHE STRING
    "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Corvo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen text-mode application interview of a computer-art group")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "The Corvo Application Generator interviews people who want to join the\n"
  "computer-art group Corvo. On an emulated PC colour text display, in the\n"
  "terminal or in a window of its own, it shows a title, a role menu under a scrolling credits line and\n"
  "15 typed-out questions, records every keystroke of the answers into\n"
  "vododara.app and plays the group's MOD module in the background.\n"
  "corvo-read shows the answer files the group receives as the applicants\n"
  "saw their answers, as JSON, or typed again on the questionnaire screen.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
