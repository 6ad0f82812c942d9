# SPDX-License-Identifier: MIT
# Makes the executable TARGET a program without the C library (the command, and the platform
# layer's own test): the reader and the command's modules compiled again with the options of the
# own entry, once for every such program, the entry itself, and a check after each link that the
# result needs nothing that the entry does not give it.
function(telemetry_own_entry_program target)
  set(top ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  set(objects telemetry_own_entry)
  if(NOT TARGET ${objects})
    add_library(${objects} OBJECT EXCLUDE_FROM_ALL ${TELEMETRY_READER_SOURCES} ${TELEMETRY_COMMAND_SOURCES}
                ${TELEMETRY_OWN_ENTRY_SOURCE})
    target_include_directories(${objects} PUBLIC ${top}/telemetry ${top}/machineid ${top}/platform)
    telemetry_compile(${objects})
    target_compile_options(${objects} PRIVATE ${TELEMETRY_OWN_ENTRY_OPTIONS})
    # The entry calls main and the compiler calls the string functions from code it generates, late
    # in a link-time optimisation: both must be machine code the linker sees, not compiler IR.
    set_source_files_properties(${TELEMETRY_OWN_ENTRY_SOURCE} TARGET_DIRECTORY ${objects} PROPERTIES COMPILE_OPTIONS
                                -fno-lto)
  endif()
  target_link_libraries(${target} PRIVATE ${objects})
  target_compile_options(${target} PRIVATE ${TELEMETRY_OWN_ENTRY_OPTIONS})
  target_link_options(${target} PRIVATE ${TELEMETRY_OWN_ENTRY_LINK_OPTIONS})
  # The compiler's own routines for what a machine has no instruction for (32-bit ARM's division,
  # say), static, after the objects that call them.
  target_link_libraries(${target} PRIVATE gcc)
  # The entry applies no relocations and there is no library to resolve a symbol, so the build
  # fails if the executable needs either.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env READELF=${CMAKE_READELF} ${top}/tests/elf.sh self-contained $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
