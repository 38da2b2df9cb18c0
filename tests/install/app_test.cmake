# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Installs the build tree into a fresh prefix, builds the application's test
# of examples/app_test against that prefix (through find_package or
# pkg-config, by MODE) and runs it with CTest there, as an application's
# project does. Variables: those of build_app.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/build_app.cmake)

# The test sets up its camera itself; nothing of the caller's may leak in.
run(${CMAKE_COMMAND} -E env --unset=ZELMAR_SIM_CONFIG --unset=ZELMAR_SIM_FAIL
    --unset=ZELMAR_SIM_TRACE --unset=ZELMAR_SIM_STATE --unset=ZELMAR_SIM_TIME_SCALE
    ${CMAKE_CTEST_COMMAND} --test-dir ${app_build} --output-on-failure)
message(STATUS "${MODE}: ${output}")
