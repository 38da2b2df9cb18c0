# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Configures the project for armhf with a YXPTZ_SYSROOT that does not exist:
# the configuration must fail and name the folder.
#
# Variables: SOURCE_DIR, WORK_DIR.
file(REMOVE_RECURSE ${WORK_DIR})
set(sysroot ${WORK_DIR}/no-such-sysroot)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
          -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/armhf.cmake
          -DYXPTZ_SYSROOT=${sysroot}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " message "${err}")
string(FIND "${message}" "YXPTZ_SYSROOT is ${sysroot}, which is not a folder" at)
if(rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "configuring with a missing sysroot gave ${rc}:\n${out}${err}")
endif()
