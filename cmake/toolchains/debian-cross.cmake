# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Shared part of the ARM toolchain files: a Debian cross compiler for
# YXPTZ_TRIPLET, the target's pkg-config over the multiarch libraries, and
# qemu-user to run what the build makes (the test discovery and the tests).
#
# Set YXPTZ_SYSROOT to build against another root file system (a camera SDK's
# sysroot) instead of the multiarch libraries of this machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${YXPTZ_SYSTEM_PROCESSOR})

# A camera SDK's own compilers may be given with -DCMAKE_C_COMPILER and
# -DCMAKE_CXX_COMPILER instead.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${YXPTZ_TRIPLET}-gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${YXPTZ_TRIPLET}-g++)
endif()

# Try-compiles and the inner builds of tests see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES YXPTZ_SYSROOT YXPTZ_QEMU)

set(YXPTZ_SYSROOT "$ENV{YXPTZ_SYSROOT}" CACHE PATH "Root file system of the target; empty for this machine's multiarch libraries")
if(YXPTZ_SYSROOT AND NOT IS_DIRECTORY "${YXPTZ_SYSROOT}")
  message(FATAL_ERROR "YXPTZ_SYSROOT is ${YXPTZ_SYSROOT}, which is not a folder: give the root "
          "file system of the target (a camera SDK's sysroot), or leave YXPTZ_SYSROOT empty for "
          "this machine's multiarch libraries")
endif()
if(YXPTZ_SYSROOT)
  set(CMAKE_SYSROOT ${YXPTZ_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH ${YXPTZ_SYSROOT})
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${YXPTZ_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
    "${YXPTZ_SYSROOT}/usr/lib/${YXPTZ_TRIPLET}/pkgconfig:${YXPTZ_SYSROOT}/usr/lib/pkgconfig:${YXPTZ_SYSROOT}/usr/share/pkgconfig")
  set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "pkg-config of the target")
  set(yxptz_emulator_root ${YXPTZ_SYSROOT})
else()
  # Debian's wrapper reads the target's .pc files only.
  set(PKG_CONFIG_EXECUTABLE ${YXPTZ_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config of the target")
  # The programs run on the target's multiarch C library (/lib/<triplet>, the
  # one its GLib is built for) and its own loader beside it. The cross
  # compiler's copy under /usr/<triplet> is another build of the C library:
  # its loader with the multiarch libc.so.6 crashes threaded programs.
  set(yxptz_emulator_root /)
endif()

# Programs of the build machine, libraries and headers of the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(YXPTZ_QEMU ${YXPTZ_QEMU_NAME})
if(YXPTZ_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${YXPTZ_QEMU} -L ${yxptz_emulator_root})
endif()
