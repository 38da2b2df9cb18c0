# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Builds the project of subproject/, which adds libyxptz with
# add_subdirectory, and runs its application on the virtual camera.
#
# Variables: SOURCE_DIR, WORK_DIR, VERSION, C_COMPILER, CXX_COMPILER.
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/subproject -B ${WORK_DIR}/build
    -DYXPTZ_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build -j 4 --target preset_app)
file(WRITE ${WORK_DIR}/package.conf "APPNAME=\"carrier\"\n")
run(${CMAKE_COMMAND} -E env --unset=ZELMAR_SIM_CONFIG --unset=ZELMAR_SIM_FAIL
    --unset=ZELMAR_SIM_TRACE ZELMAR_SIM_STATE=${WORK_DIR}/camera.state
    YX_PACKAGE_CONF=${WORK_DIR}/package.conf ${WORK_DIR}/build/preset_app gate)
set(expected "libyxptz ${VERSION}: preset 1 is \"gate\"\n")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the application printed\n${output}\ninstead of\n${expected}")
endif()
