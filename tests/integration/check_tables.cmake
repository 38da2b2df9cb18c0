# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Holds the virtual camera's README against its tables: each table that the
# README marks as made by zelmar_docgen must be what the program writes now.
# cmake -DDOCGEN=<command;...> -DREADME=<file> -P check_tables.cmake
file(READ ${README} readme)
foreach(table variables camera channel errors)
  execute_process(COMMAND ${DOCGEN} ${table} OUTPUT_VARIABLE made RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "zelmar_docgen ${table} failed: ${code}")
  endif()
  string(REGEX MATCH "<!-- zelmar_docgen ${table}:[^\n]*\n(\\|[^\n]*\n)+" block "${readme}")
  string(REGEX REPLACE "^<!--[^\n]*\n" "" block "${block}")
  if(NOT block STREQUAL made)
    message(FATAL_ERROR "The README's ${table} table is not the camera's; run\n"
            "  zelmar_docgen ${table}\nand put its output in ${README}.\nThe README has:\n"
            "${block}\nThe camera's table:\n${made}")
  endif()
endforeach()
