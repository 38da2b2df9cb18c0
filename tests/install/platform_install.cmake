# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Builds the project with YXPTZ_PLATFORM_ZELMAR=ON against a "platform" made
# of the stand-ins installed from BUILD_DIR, installs it, and checks that the
# install holds neither stand-in nor its header and that libyxptz has no
# RUNPATH: on the camera the platform provides those libraries.
#
# Variables: BUILD_DIR, SOURCE_DIR, WORK_DIR, C_COMPILER, CXX_COMPILER.
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

set(platform ${WORK_DIR}/platform)
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${platform})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DYXPTZ_PLATFORM_ZELMAR=ON
    -DCMAKE_PREFIX_PATH=${platform} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build -j 4)
run(${CMAKE_COMMAND} --install ${WORK_DIR}/build --prefix ${prefix})

file(GLOB_RECURSE stand_ins ${prefix}/*zelmar* ${prefix}/*yxpackage*)
if(stand_ins)
  message(FATAL_ERROR "installed with the platform's libraries: ${stand_ins}")
endif()
file(GLOB_RECURSE library ${prefix}/*/libyxptz.so.1)
if(NOT library)
  message(FATAL_ERROR "libyxptz.so.1 is not installed under ${prefix}")
endif()
file(READ_ELF ${library} RUNPATH runpath RPATH rpath)
if(runpath OR rpath)
  message(FATAL_ERROR "${library} has a run path: ${runpath}${rpath}")
endif()
