# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# The README's "Testing your application" shows the fixture, main() and a
# case of app_test/test_app.c: each of its C blocks must be found in that
# file as it is, line for line.
#
# Variables: README, SOURCE.
cmake_minimum_required(VERSION 3.25)
file(READ ${README} readme)
string(FIND "${readme}" "## Testing your application\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} has no section \"Testing your application\"")
endif()
string(SUBSTRING "${readme}" ${at} -1 section)
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 1 ${end} section)
file(READ ${SOURCE} source)
set(blocks 0)
while(TRUE)
  string(FIND "${section}" "```c\n" start)
  if(start EQUAL -1)
    break()
  endif()
  math(EXPR start "${start} + 5")
  string(SUBSTRING "${section}" ${start} -1 section)
  string(FIND "${section}" "\n```\n" stop)
  if(stop EQUAL -1)
    message(FATAL_ERROR "an unterminated C block in \"Testing your application\" of ${README}")
  endif()
  math(EXPR stop "${stop} + 1")
  string(SUBSTRING "${section}" 0 ${stop} shown)
  string(SUBSTRING "${section}" ${stop} -1 section)
  math(EXPR blocks "${blocks} + 1")
  string(FIND "${source}" "${shown}" found)
  if(found EQUAL -1)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/app_test_in_readme_${blocks}.c "${shown}")
    message(FATAL_ERROR "C block ${blocks} of \"Testing your application\" is not in ${SOURCE}; "
            "compare ${CMAKE_CURRENT_BINARY_DIR}/app_test_in_readme_${blocks}.c")
  endif()
endwhile()
if(blocks LESS 3)
  message(FATAL_ERROR "\"Testing your application\" shows ${blocks} C blocks, not the fixture, "
          "main() and a case")
endif()
