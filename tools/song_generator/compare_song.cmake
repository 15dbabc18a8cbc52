# Composes the song afresh and compares it with the shipped one.
execute_process(COMMAND ${GENERATOR} ${FRESH} RESULT_VARIABLE composed)
if(NOT composed EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${composed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SHIPPED} ${FRESH} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "data/QUARN.MUS differs from the generator's song: run song_generator data/QUARN.MUS")
endif()
