# SPDX-License-Identifier: MIT
# Fails when EXECUTABLE carries relocations or undefined symbols. Its own entry applies no
# relocations, so each would be a wrong address; and there is no library to define a symbol, so a
# weak one left undefined would be a call to address zero.
execute_process(COMMAND ${READELF} --relocs --wide ${EXECUTABLE} OUTPUT_VARIABLE relocations RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} could not read ${EXECUTABLE}")
endif()
if(NOT relocations MATCHES "There are no relocations in this file")
  message(FATAL_ERROR "${EXECUTABLE} needs load-time relocations, which its entry does not apply:\n${relocations}")
endif()

execute_process(COMMAND ${READELF} --syms --wide ${EXECUTABLE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} could not read the symbols of ${EXECUTABLE}")
endif()
# A symbol line reads "Num: Value Size Type Bind Vis Ndx Name"; the first of each table is the
# null symbol, undefined and nameless.
string(REGEX MATCHALL "[^\n]* UND [^\n]*[^ \n][^\n]*" undefined "${symbols}")
set(named)
foreach(line IN LISTS undefined)
  if(line MATCHES " UND +([^ ]+)$")
    list(APPEND named ${CMAKE_MATCH_1})
  endif()
endforeach()
if(named)
  list(REMOVE_DUPLICATES named)
  list(JOIN named "\n  " listed)
  message(FATAL_ERROR "${EXECUTABLE} needs symbols that nothing in it defines:\n  ${listed}")
endif()
