# 64-bit ARM (arm64), the board in newer cabinets. See cross-debian.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PD_TARGET_ARCH arm64)
set(PD_TARGET_TRIPLET aarch64-linux-gnu)
set(PD_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
