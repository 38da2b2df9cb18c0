# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Configures and builds the project in WORK_DIR with a pkg-config that sees
# every module of this machine except libmicrohttpd (the view's server library) and
# json-glib-1.0.
#
# Variables: SOURCE_DIR, WORK_DIR, C_COMPILER, CXX_COMPILER, PKG_CONFIG.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/tests/install/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(pc_dir ${WORK_DIR}/pkgconfig)
file(MAKE_DIRECTORY ${pc_dir})
execute_process(COMMAND ${PKG_CONFIG} --variable=pc_path pkg-config
                OUTPUT_VARIABLE pc_path OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE ":" ";" pc_path "$ENV{PKG_CONFIG_PATH}:${pc_path}")
set(hidden libmicrohttpd.pc json-glib-1.0.pc)
foreach(dir ${pc_path})
  file(GLOB pc_files ${dir}/*.pc)
  foreach(pc ${pc_files})
    get_filename_component(name ${pc} NAME)
    if(NOT name IN_LIST hidden AND NOT EXISTS ${pc_dir}/${name})
      file(CREATE_LINK ${pc} ${pc_dir}/${name} SYMBOLIC)
    endif()
  endforeach()
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
unset(ENV{PKG_CONFIG_PATH})
execute_process(COMMAND ${PKG_CONFIG} --exists libmicrohttpd RESULT_VARIABLE found)
if(found EQUAL 0)
  message(FATAL_ERROR "libmicrohttpd is still visible to ${PKG_CONFIG}")
endif()

set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DYXPTZ_BUILD_TESTS=OFF)

# With the view on, the configuration names what is missing and the ways out.
execute_process(COMMAND ${configure} -B ${WORK_DIR}/view RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "configured the view without libmicrohttpd and json-glib:\n${out}${err}")
endif()
string(REGEX REPLACE "[ \n]+" " " err "${err}")
foreach(named "libmicrohttpd (Debian package libmicrohttpd-dev)"
              "-DYXPTZ_BUILD_VIEW=OFF"
              "-DYXPTZ_BUILD_TOOLS=OFF")
  string(FIND "${err}" "${named}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the failed configuration does not name ${named}:\n${err}")
  endif()
endforeach()

# The command without its view builds, and its view says how to get it.
set(build ${WORK_DIR}/command)
run(${configure} -B ${build} -DYXPTZ_BUILD_VIEW=OFF)
run(${CMAKE_COMMAND} --build ${build} -j 4 --target yxptz_cli)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZELMAR_SIM_STATE=${WORK_DIR}/camera.state
                        ${build}/tools/yxptz/yxptz view --port 0
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
string(FIND "${err}" "built without its view" at)
if(NOT rc EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "yxptz view without the view exited ${rc}:\n${out}${err}")
endif()

# Without the tools, the library and the stand-ins build, and neither module
# was looked up.
set(build ${WORK_DIR}/library)
run(${configure} -B ${build} -DYXPTZ_BUILD_TOOLS=OFF)
file(STRINGS ${build}/CMakeCache.txt looked_up REGEX "(MHD|JSON_GLIB)")
if(looked_up)
  message(FATAL_ERROR "libmicrohttpd or json-glib was looked up:\n${looked_up}")
endif()
run(${CMAKE_COMMAND} --build ${build} -j 4)
foreach(library src/libyxptz.so.1 platform/zelmar/libzelmar.so.1 platform/package/libyxpackage.so.1)
  if(NOT EXISTS ${build}/${library})
    message(FATAL_ERROR "${library} was not built")
  endif()
endforeach()
if(EXISTS ${build}/tools)
  message(FATAL_ERROR "the tools were configured with YXPTZ_BUILD_TOOLS=OFF")
endif()
