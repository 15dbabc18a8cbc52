# The Windows edition's zip (cpack in build-windows/, or the target
# windows_zip): the .exe, the song, the driver description in DRV/, a short
# README for Windows users and the licence, with DOS line ends for Notepad.
install(TARGETS quarn-appgen RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/data/QUARN.MUS DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/data/QUARN.DAT DESTINATION DRV)
foreach(text README-WINDOWS LICENSE)
  if(text STREQUAL "LICENSE")
    set(source ${PROJECT_SOURCE_DIR}/LICENSE)
  else()
    set(source ${PROJECT_SOURCE_DIR}/data/${text}.txt)
  endif()
  configure_file(${source} ${CMAKE_BINARY_DIR}/zip/${text}.txt NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/zip/${text}.txt DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quarn-appgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quarn")
set(CPACK_PACKAGE_FILE_NAME quarn-appgen-${PROJECT_VERSION}-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
