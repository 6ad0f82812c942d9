# SPDX-License-Identifier: MIT
# Makes every hidden name of the relocatable object INPUT local, and writes the result to OUTPUT:
# the names that the compiler made hidden are the library's insides, which no program that links
# the archive may see or clash with. The one hidden name that objects must share stays: the
# pointer to the C++ personality routine (DW.ref.__gxx_personality_v0), through which the unwind
# tables of every object reach it; made local, it would be dropped with the linker's other copies,
# and an exception through the library would find no handler.
execute_process(COMMAND ${READELF} --syms --wide ${INPUT} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} could not read ${INPUT}")
endif()
string(REGEX MATCHALL "[^\n]*(GLOBAL|WEAK) +HIDDEN +[0-9]+ [^\n]*" hidden "${symbols}")
set(names "")
foreach(line IN LISTS hidden)
  if(line MATCHES "HIDDEN +[0-9]+ ([^ ]+)$")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^DW\\.ref\\.")
      string(APPEND names "${name}\n")
    endif()
  endif()
endforeach()
file(WRITE ${OUTPUT}.local "${names}")
execute_process(COMMAND ${OBJCOPY} --localize-symbols=${OUTPUT}.local ${INPUT} ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJCOPY} could not make the internal names of ${INPUT} local")
endif()
