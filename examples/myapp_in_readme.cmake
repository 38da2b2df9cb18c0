# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# The README's "Write the application" shows myapp.c: its C block after the
# line "**2. Write the application**" must be this file, line for line, but
# for the file's license header.
#
# Variables: README, SOURCE.
file(READ ${README} readme)
string(FIND "${readme}" "**2. Write the application**" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} has no \"**2. Write the application**\"")
endif()
string(SUBSTRING "${readme}" ${at} -1 readme)
string(FIND "${readme}" "```c\n" start)
string(FIND "${readme}" "\n```\n" end)
if(start EQUAL -1 OR end LESS start)
  message(FATAL_ERROR "no C block after \"**2. Write the application**\" in ${README}")
endif()
math(EXPR start "${start} + 5")
math(EXPR length "${end} + 1 - ${start}")
string(SUBSTRING "${readme}" ${start} ${length} shown)
file(READ ${SOURCE} source)
# The file's license header is not part of the README's copy.
string(REGEX REPLACE "^.*-License-Identifier: [^\n]*\n( ?[*]/\n)?\n" "" source "${source}")
if(NOT shown STREQUAL source)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/myapp_in_readme.c "${shown}")
  message(FATAL_ERROR "the README's application differs from ${SOURCE}; "
          "compare ${CMAKE_CURRENT_BINARY_DIR}/myapp_in_readme.c")
endif()
