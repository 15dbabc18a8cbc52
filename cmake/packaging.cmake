# Installation and the Debian package.
#
# cmake --install puts the program in bin/ (src/CMakeLists.txt), the shipped
# song and the driver description under share/quarn-appgen/ (the description
# and the sound font made for the song in its DRV/ subdirectory, so that
# SOUND=<prefix>/share/quarn-appgen finds them), the manual page quarn-appgen(6) and the copyright file under
# share/doc/quarn-appgen/. CPack makes a Debian package of the same files,
# installed under /usr, whose dependencies are worked out from the program's
# run-time libraries by dpkg-shlibdeps, with the libraries it loads only when
# music starts added by hand.
include(GNUInstallDirs)

set(QUARN_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quarn-appgen)
install(FILES ${PROJECT_SOURCE_DIR}/data/QUARN.MUS DESTINATION ${QUARN_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/QUARN.DAT DESTINATION ${QUARN_DATA_DIR}/DRV)
# The sound font made for the shipped song (tools/song_font), beside the
# driver description, where the driver looks for it.
if(TARGET made_sound_font)
  get_target_property(QUARN_MADE_SOUND_FONT made_sound_font QUARN_FONT_FILE)
  install(FILES ${QUARN_MADE_SOUND_FONT} DESTINATION ${QUARN_DATA_DIR}/DRV)
endif()

# Manual pages are installed compressed, as Debian ships them; -n keeps the
# file's name and time out of the archive, so the build is reproducible.
find_program(QUARN_GZIP gzip REQUIRED)
set(QUARN_MAN_PAGE ${PROJECT_SOURCE_DIR}/man/quarn-appgen.6)
set(QUARN_MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/man/quarn-appgen.6.gz)
add_custom_command(OUTPUT ${QUARN_MAN_PAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${QUARN_GZIP} ${QUARN_MAN_PAGE} ${QUARN_MAN_PAGE_GZ}
  DEPENDS ${QUARN_MAN_PAGE}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(quarn-appgen-man ALL DEPENDS ${QUARN_MAN_PAGE_GZ})
install(FILES ${QUARN_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The copyright file of a Debian package, in Debian's machine-readable format,
# with the permission text of LICENSE (from "Permission is hereby granted")
# as the format wants it: every line indented by a space, blank lines as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUARN_LICENSE_LINES)
set(QUARN_LICENSE_BODY "")
foreach(line IN LISTS QUARN_LICENSE_LINES)
  if(QUARN_LICENSE_BODY STREQUAL "" AND NOT line MATCHES "^Permission ")
    continue()  # the title, the copyright line and the blanks around them
  endif()
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND QUARN_LICENSE_BODY "\n ${line}")
endforeach()
string(SUBSTRING "${QUARN_LICENSE_BODY}" 1 -1 QUARN_LICENSE_BODY)  # the first line's end
# The package's maintainer: whoever builds a package for others sets their own
# address (-DQUARN_PACKAGE_CONTACT="Name <address>").
set(QUARN_PACKAGE_CONTACT "Quarn application generator developers <quarn-appgen@example.org>"
  CACHE STRING "The Debian package's maintainer, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${QUARN_PACKAGE_CONTACT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarn-appgen)

# The systemd units of a stand-alone telnet line, as examples for the sysop
# to copy: a socket with Accept=yes and the service each caller gets.
install(FILES ${PROJECT_SOURCE_DIR}/data/quarn-appgen-telnet.socket
  ${PROJECT_SOURCE_DIR}/data/quarn-appgen-telnet@.service
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarn-appgen/examples)

# A native package's changelog, compressed as the manual page is. Its entry's
# date is fixed, so the package's bytes do not depend on when it was built.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
set(QUARN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${QUARN_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${QUARN_GZIP} ${CMAKE_BINARY_DIR}/changelog ${QUARN_CHANGELOG_GZ}
  DEPENDS ${CMAKE_BINARY_DIR}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(quarn-appgen-changelog ALL DEPENDS ${QUARN_CHANGELOG_GZ})
install(FILES ${QUARN_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarn-appgen)
# The compilers' version strings (.comment) serve nobody in an installed
# program; Debian's own packaging removes them as it strips.
if(CMAKE_OBJCOPY)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarn-appgen\" COMMAND_ERROR_IS_FATAL ANY)")
endif()
# What Debian's checker reports that is meant so (each line says why).
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quarn-appgen)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarn-appgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quarn")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode application form for the Quarn art group")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A full-screen, keyboard-driven program with which a person applies to join\n"
  "the Quarn art group: a title picture, a menu of six roles, an animated form\n"
  "per role that writes a plain-text application file, background MIDI music\n"
  "through FluidSynth, and a closing screen that says where to upload the\n"
  "application. It draws an 80 x 25 screen in the IBM PC character set and 16\n"
  "colours in any UTF-8 terminal.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# Not a game, though its manual page is in section 6 with the amusements of
# the scene it belongs to.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The dependencies are the libraries the program links, nothing built only
# for the tests or the tools, and FluidSynth, which the program loads with
# dlopen when music starts (dpkg-shlibdeps cannot see it); CPack appends what
# dpkg-shlibdeps finds to these. 2.2.0 is the first release with every
# function the program calls (the player's tick callback is the newest).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfluidsynth3 (>= 2.2.0)")
# The music needs a General MIDI sound font; the program runs without one.
# ALSA is loaded only to silence its error reports, and runs without it too
# (libfluidsynth3 depends on it in any case).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont, libasound2 (>= 1.0.16)")
include(CPack)

# The package test builds the package, unpacks it into a temporary root and
# runs the unpacked program in a pseudo-terminal. A sanitizer build is not
# packaged: its program would depend on the sanitizer libraries.
if(QUARN_TESTS AND NOT QUARN_SANITIZE)
  add_test(NAME package_install
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/package-test ${CMAKE_BINARY_DIR})
  set_tests_properties(package_install PROPERTIES LABELS package TIMEOUT 300)
endif()
