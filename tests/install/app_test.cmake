# Installs the build tree into a fresh prefix, builds the application's test
# of examples/app_test against that prefix (through find_package or
# pkg-config, by MODE) and runs it with CTest there, as an application's
# project does.
#
# Variables: BUILD_DIR, WORK_DIR, APP_SOURCE, MODE (cmake or pkgconfig),
# C_COMPILER, and optionally TOOLCHAIN and SANITIZE (a list given with "|"
# between its items).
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
file(GLOB pc_file ${prefix}/*/pkgconfig/yxptz.pc ${prefix}/lib/*/pkgconfig/yxptz.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
if(MODE STREQUAL "pkgconfig")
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
# The test sets up its camera itself; nothing of the caller's may leak in.
run(${CMAKE_COMMAND} -E env --unset=ZELMAR_SIM_CONFIG --unset=ZELMAR_SIM_FAIL
    --unset=ZELMAR_SIM_TRACE --unset=ZELMAR_SIM_STATE --unset=ZELMAR_SIM_TIME_SCALE
    ${CMAKE_CTEST_COMMAND} --test-dir ${app_build} --output-on-failure)
message(STATUS "${MODE}: ${output}")
