# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Installs the project into a temporary prefix, moves the prefix elsewhere
# and runs the installed yxptz there: its version, and a status through the
# package.conf it finds in its data folder.
#   cmake -DBUILD=<build tree> -DWORK=<scratch folder> -DVERSION=<version>
#         -DBINDIR=… -DDATADIR=… -DMANDIR=… "-DEMULATOR=<prefix;…>" -P installed.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/first
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
file(RENAME ${WORK}/first ${WORK}/moved)
set(prefix ${WORK}/moved)

foreach(file ${BINDIR}/yxptz ${DATADIR}/yxptz/package.conf ${MANDIR}/man1/yxptz.1
             ${DATADIR}/bash-completion/completions/yxptz)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${prefix}/${BINDIR}/yxptz --version
  OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "yxptz ${VERSION}\n")
  message(FATAL_ERROR "yxptz --version: ${status}: '${out}'")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=YX_PACKAGE_CONF --unset=ZELMAR_SIM_CONFIG
    --unset=ZELMAR_SIM_FAIL ZELMAR_SIM_STATE=${WORK}/camera.state XDG_STATE_HOME=${WORK}
    ${EMULATOR} ${prefix}/${BINDIR}/yxptz --json status
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out MATCHES "^{\"channel\":1,")
  message(FATAL_ERROR "installed yxptz status: ${status}: ${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK})
