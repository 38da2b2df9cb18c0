# 32-bit ARM (armhf) with Debian's cross compiler:
#   cmake -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(YXPTZ_TRIPLET arm-linux-gnueabihf)
set(YXPTZ_SYSTEM_PROCESSOR arm)
set(YXPTZ_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
