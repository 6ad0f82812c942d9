# Fails when EXECUTABLE carries relocations: its own entry applies none, so each would be a wrong address.
execute_process(COMMAND ${READELF} --relocs --wide ${EXECUTABLE} OUTPUT_VARIABLE relocations RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} could not read ${EXECUTABLE}")
endif()
if(NOT relocations MATCHES "There are no relocations in this file")
  message(FATAL_ERROR "${EXECUTABLE} needs load-time relocations, which its entry does not apply:\n${relocations}")
endif()
