# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Installs the build tree into a fresh prefix, builds the application of app/
# against that prefix (through find_package or pkg-config, by MODE) and runs
# it on the virtual camera: it must store a preset and read its name back.
#
# Variables: those of build_app.cmake, VERSION, and optionally EMULATOR (a
# list given with "|" between its items).
if(NOT DEFINED VERSION)
  message(FATAL_ERROR "VERSION is not set")
endif()
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
include(${CMAKE_CURRENT_LIST_DIR}/build_app.cmake)

# A camera and a package.conf of the test's own.
file(WRITE ${WORK_DIR}/package.conf "APPNAME=\"installed_app\"\n")
run(${CMAKE_COMMAND} -E env --unset=ZELMAR_SIM_CONFIG --unset=ZELMAR_SIM_FAIL
    --unset=ZELMAR_SIM_TRACE ZELMAR_SIM_STATE=${WORK_DIR}/camera.state
    ZELMAR_SIM_TIME_SCALE=1000 YX_PACKAGE_CONF=${WORK_DIR}/package.conf
    ${EMULATOR} ${app_build}/preset_app gate)
set(expected "libyxptz ${VERSION}: preset 1 is \"gate\"\n")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the application printed\n${output}\ninstead of\n${expected}")
endif()
message(STATUS "${MODE}: ${output}")
