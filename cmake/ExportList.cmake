# The Windows .def file and the ELF version script, generated at configure time from src/interface/exports.txt.
set(BROVANTA_EXPORT_LIST ${PROJECT_SOURCE_DIR}/src/interface/exports.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BROVANTA_EXPORT_LIST})

file(STRINGS ${BROVANTA_EXPORT_LIST} brovanta_export_lines REGEX "^[^#]")
set(brovanta_def "; Generated from src/interface/exports.txt: the exports under their fixed ordinals.\nLIBRARY brovanta.dll\nEXPORTS\n")
set(brovanta_map "/* Generated from src/interface/exports.txt: the exports and nothing else. */\n{\n  global:\n")
foreach(line IN LISTS brovanta_export_lines)
  if(NOT line MATCHES "^([0-9]+) ([A-Za-z_][A-Za-z0-9_]*) ([0-9]+)$")
    message(FATAL_ERROR "${BROVANTA_EXPORT_LIST}: not 'ordinal name argument_count': '${line}'")
  endif()
  set(brovanta_ordinal ${CMAKE_MATCH_1})
  set(brovanta_name ${CMAKE_MATCH_2})
  set(brovanta_def_name ${brovanta_name})
  # 32-bit Windows lists the stdcall symbol, Name@bytes (4 bytes an argument):
  # the DLL still exports the plain name (--kill-at), while the import
  # libraries made from this file keep the symbol a stdcall caller references.
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    math(EXPR brovanta_bytes "${CMAKE_MATCH_3} * 4")
    string(APPEND brovanta_def_name "@${brovanta_bytes}")
  endif()
  string(APPEND brovanta_def "    ${brovanta_def_name} @${brovanta_ordinal}\n")
  string(APPEND brovanta_map "    ${brovanta_name};\n")
endforeach()
string(APPEND brovanta_map "  local:\n    *;\n};\n")

set(BROVANTA_DEF_FILE ${PROJECT_BINARY_DIR}/brovanta.def)
set(BROVANTA_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/brovanta.map)
# Written only when the text changes, so that an unchanged list relinks nothing.
file(CONFIGURE OUTPUT ${BROVANTA_DEF_FILE} CONTENT "${brovanta_def}")
file(CONFIGURE OUTPUT ${BROVANTA_VERSION_SCRIPT} CONTENT "${brovanta_map}")
