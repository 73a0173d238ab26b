# 32-bit ARM (armhf), the board in most cabinets. See cross-debian.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PD_TARGET_ARCH armhf)
set(PD_TARGET_TRIPLET arm-linux-gnueabihf)
set(PD_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
