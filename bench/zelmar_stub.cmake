# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# The service stub of the benchmarks and of the allocation test: one
# libzelmar.so.1 in a folder of its own, defined once for whichever of them
# is built first.
if(NOT TARGET zelmar_stub)
  add_library(zelmar_stub SHARED ${CMAKE_CURRENT_LIST_DIR}/zelmar_stub.cpp)
  set_target_properties(zelmar_stub PROPERTIES
    OUTPUT_NAME zelmar VERSION 1.0.0 SOVERSION 1
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/zelmar_stub)
  target_include_directories(zelmar_stub PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(zelmar_stub PUBLIC yxptz_service_headers PkgConfig::GLIB)
endif()
# The RUNPATH of a program over the stub: the stub first, so that it is the
# libzelmar.so.1 that gets loaded.
set(ZELMAR_STUB_RPATH
  "${PROJECT_BINARY_DIR}/zelmar_stub:$<TARGET_FILE_DIR:yxptz>:$<TARGET_FILE_DIR:yxpackage>")
