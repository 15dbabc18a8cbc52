# Checks over every target of the project, run by quarn_check_targets() at
# the end of the configure: each compiled target links quarn_warnings, and
# every C++ source of the folders named with quarn_listed_folder() is in some
# target's source list (the lists are written out, so a new file that is in
# none would otherwise be silently left unbuilt).

# quarn_listed_folder([folder...] [BUILT_ELSEWHERE file...]): every C++
# source in these folders (the current one without any) is in a target of
# this configuration, except the files named, which another configuration
# builds (the page, the terminal edition).
function(quarn_listed_folder)
  cmake_parse_arguments(PARSE_ARGV 0 listed "" "" "BUILT_ELSEWHERE")
  set(folders ${listed_UNPARSED_ARGUMENTS})
  if(NOT folders)
    set(folders ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  foreach(folder IN LISTS folders)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    set_property(GLOBAL APPEND PROPERTY QUARN_LISTED_FOLDERS ${folder})
  endforeach()
  foreach(file IN LISTS listed_BUILT_ELSEWHERE)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    set_property(GLOBAL APPEND PROPERTY QUARN_SOURCES_BUILT_ELSEWHERE ${file})
  endforeach()
endfunction()

# The targets defined in dir and the directories below it.
function(quarn_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quarn_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Runs both checks; called once everything is defined.
function(quarn_check_targets)
  quarn_targets_below(${PROJECT_SOURCE_DIR} quarn_all_targets)
  set(quarn_built_sources "")
  foreach(target IN LISTS quarn_all_targets)
    # Another project's, built here (the Windows edition's GoogleTest):
    # its warnings are its own.
    get_target_property(target_source_dir ${target} SOURCE_DIR)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${target_source_dir}" NORMALIZE ours)
    if(NOT ours)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT quarn_warnings IN_LIST links)
      message(FATAL_ERROR "${target} does not link quarn_warnings: add target_link_libraries(${target} PRIVATE quarn_warnings)")
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE source)
        list(APPEND quarn_built_sources ${source})
      endif()
    endforeach()
  endforeach()

  # The folders whose every source this configuration builds, as the lists
  # that build them named them with quarn_listed_folder(); without the tests
  # what only they use is left out.
  if(NOT QUARN_TESTS)
    return()
  endif()
  get_property(quarn_listed_folders GLOBAL PROPERTY QUARN_LISTED_FOLDERS)
  get_property(built_elsewhere GLOBAL PROPERTY QUARN_SOURCES_BUILT_ELSEWHERE)
  list(APPEND quarn_built_sources ${built_elsewhere})
  foreach(folder IN LISTS quarn_listed_folders)
    file(GLOB present ${folder}/*.cpp)
    foreach(source IN LISTS present)
      if(NOT source IN_LIST quarn_built_sources)
        file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
        message(FATAL_ERROR "${name} is in no target's source list")
      endif()
    endforeach()
  endforeach()
endfunction()
