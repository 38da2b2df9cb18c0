# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Runs the README's application twice on one virtual camera of its own, as
# the README runs it: a package.conf naming it, a state file kept between the
# runs. Both runs must succeed and print where the camera stopped.
#
# Variables: COMMAND (the program, after the emulator if any; "|" between
# the items), WORK_DIR.
string(REPLACE "|" ";" COMMAND "${COMMAND}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/package.conf "APPNAME=\"myapp\"\n")
set(expected "reached pan 45.00 tilt -10.00, stored as preset 1 \"start\"\n")
foreach(run first second)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=ZELMAR_SIM_CONFIG --unset=ZELMAR_SIM_FAIL
            --unset=ZELMAR_SIM_TRACE --unset=ZELMAR_SIM_CLOCK
            ZELMAR_SIM_STATE=${WORK_DIR}/camera.state ZELMAR_SIM_TIME_SCALE=10
            YX_PACKAGE_CONF=${WORK_DIR}/package.conf ${COMMAND}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the ${run} run exited ${rc} and printed\n${out}${err}\ninstead of\n${expected}")
  endif()
endforeach()
