# The Windows console layer (platform/windows) and, when the project is
# cross-built for Windows (cmake --preset windows), the Windows edition's
# program. Its pure pieces (the console's key events as PC codes, its cells,
# the MIDI file's timeline) are built in every edition, for their tests; what
# calls the system only on Windows. The system and audio layers take their
# Windows pieces from this folder too (their WINDOWS_SOURCES).
quarn_layer(quarn_platform_windows FOLDER platform/windows SOURCES
  console_cells.cpp
  console_keys.cpp
  midi_events.cpp
  WINDOWS_SOURCES
  windows_console.cpp
  LINKS quarn_platform_line quarn_platform_system quarn_platform_pc_codes quarn_console_io)

if(NOT WIN32)
  return()
endif()

# The music plays through winmm's MIDI output, on a thread of its own.
find_package(Threads REQUIRED)
target_link_libraries(quarn_platform_audio PUBLIC quarn_platform_windows winmm Threads::Threads)

# Everything, for the program and for the tests.
add_library(quarn_core INTERFACE)
target_link_libraries(quarn_core INTERFACE quarn_flow quarn_platform_windows quarn_platform_door quarn_platform_terminal
  quarn_platform_audio)

# The program, with its version and icon (windows_resources.rc.in; the
# icon is made by scripts/make-windows-icon, which the cross build cannot run).
enable_language(RC)
set(QUARN_WINDOWS_ICON ${PROJECT_SOURCE_DIR}/data/QUARN.ICO)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUARN_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
set(QUARN_WINDOWS_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/windows_resources.rc)
configure_file(platform/windows/windows_resources.rc.in ${QUARN_WINDOWS_RESOURCES} @ONLY)
set_source_files_properties(${QUARN_WINDOWS_RESOURCES} PROPERTIES OBJECT_DEPENDS ${QUARN_WINDOWS_ICON})
add_executable(quarn-appgen windows_main.cpp ${QUARN_WINDOWS_RESOURCES})
target_link_libraries(quarn-appgen PRIVATE quarn_core quarn_warnings)
set_target_properties(quarn-appgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# For the tests only: the program with its fast clock, so that the tests
# under wine need not wait for its animations in real time (the crash switch
# is the terminal edition's).
quarn_listed_folder(platform/terminal BUILT_ELSEWHERE platform/terminal/crash_switch.cpp)
if(QUARN_TESTS)
  add_executable(quarn-appgen-fast-clock windows_main.cpp platform/terminal/fast_clock.cpp)
  target_compile_definitions(quarn-appgen-fast-clock PRIVATE QUARN_FAST_CLOCK=1)
  target_link_libraries(quarn-appgen-fast-clock PRIVATE quarn_core quarn_warnings)
  set_target_properties(quarn-appgen-fast-clock PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
