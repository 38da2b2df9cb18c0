# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Included by the install tests that build an application of their own:
# installs the build tree into a fresh prefix (${WORK_DIR}/prefix) and builds
# the application project APP_SOURCE against it in ${WORK_DIR}/build, through
# the CMake package or, with MODE pkgconfig, through pkg-config.
#
# Variables: BUILD_DIR, WORK_DIR, APP_SOURCE, MODE (cmake or pkgconfig),
# C_COMPILER, and optionally TOOLCHAIN and SANITIZE (a list given with "|"
# between its items). Leaves `prefix` and `app_build` set.
foreach(var BUILD_DIR WORK_DIR APP_SOURCE MODE C_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" SANITIZE "${SANITIZE}")

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

set(prefix ${WORK_DIR}/prefix)
set(app_build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(configure ${CMAKE_COMMAND} -S ${APP_SOURCE} -B ${app_build} -DCMAKE_C_COMPILER=${C_COMPILER})
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(SANITIZE)
  list(APPEND configure "-DCMAKE_C_FLAGS=-fsanitize=${SANITIZE}"
       "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()
# The installed lib folder (lib, lib64 or a multiarch one) holds both the
# pkg-config file and the CMake package.
file(GLOB pc_file ${prefix}/*/pkgconfig/yxptz.pc ${prefix}/lib/*/pkgconfig/yxptz.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
if(MODE STREQUAL "pkgconfig")
  # The platform's GLib stays where pkg-config already finds it.
  if(DEFINED ENV{PKG_CONFIG_PATH})
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}:$ENV{PKG_CONFIG_PATH}")
  else()
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  endif()
  list(APPEND configure -DUSE_PKG_CONFIG=ON)
else()
  get_filename_component(lib_dir "${pc_dir}" DIRECTORY)
  list(APPEND configure -Dyxptz_DIR=${lib_dir}/cmake/yxptz)
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${app_build})
