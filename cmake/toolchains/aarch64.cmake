# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# 64-bit ARM (aarch64, Debian's arm64) with Debian's cross compiler:
#   cmake -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64.cmake
set(YXPTZ_TRIPLET aarch64-linux-gnu)
set(YXPTZ_SYSTEM_PROCESSOR aarch64)
set(YXPTZ_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
