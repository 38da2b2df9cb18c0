# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# 32-bit ARM (armhf) with Debian's cross compiler:
#   cmake -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(YXPTZ_TRIPLET arm-linux-gnueabihf)
set(YXPTZ_SYSTEM_PROCESSOR arm)
set(YXPTZ_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Quiet the notes that GCC 7.1 changed how some arguments are passed on this
# ABI: they concern only mixing with code from older compilers.
string(APPEND CMAKE_C_FLAGS_INIT " -Wno-psabi")
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
