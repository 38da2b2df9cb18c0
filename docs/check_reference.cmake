# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Installs the build tree into WORK_DIR/prefix and checks the HTML reference
# installed under share/doc/yxptz.
#
# Variables: BUILD_DIR, WORK_DIR.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../tests/install/run_step.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
set(doc ${WORK_DIR}/prefix/share/doc/yxptz)

# expect(FILE TEXT WHY): FILE (under the reference) holds TEXT.
function(expect file text why)
  if(NOT EXISTS ${doc}/${file})
    message(FATAL_ERROR "${doc}/${file} is not installed")
  endif()
  file(READ ${doc}/${file} content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file}: ${why}: no\n  ${text}")
  endif()
endfunction()

expect(yxptz.devhelp2 [[<book xmlns="http://www.devhelp.net/book"]] "the devhelp index")
expect(yxptz.devhelp2
  [[name="yx_ptz_movement_handler_absolute_move" link="func.movement_handler_absolute_move.html"]]
  "the movement handler's functions are the namespace's own")
expect(index.html [[<td><em>License</em></td><td>MIT</td>]] "the license")
expect(index.html [[<td>pkg-config files</td><td><code>yxptz</code></td>]] "the pkg-config module")
expect(func.movement_handler_relative_move.html
  [[<a href="func.movement_handler_absolute_move.html"><code>yx_ptz_movement_handler_absolute_move()</code></a>]]
  "a function named in the prose is a link")
expect(func.fixed_from_double.html [[yx_ptz_fixed_from_double]] "the header's inline function")
expect(func.CHECK_VERSION.html
  [[<code>major</code>, <code>minor</code> and <code>micro</code>]] "the version macro's parameters")

file(GLOB paired ${doc}/type_func.* ${doc}/method.*)
if(paired)
  message(FATAL_ERROR "functions shown as functions of a record: ${paired}")
endif()
file(READ ${doc}/index.html index)
foreach(empty [[href=""]] [[<td><code></code></td>]] "All rights reserved" "<em>Website</em>"
              "classes_hierarchy.html")
  string(FIND "${index}" "${empty}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "index.html has an empty or placeholder field: ${empty}")
  endif()
endforeach()
