# 64-bit ARM Linux (long double is binary128: the software Extended), under qemu-aarch64-static.
set(TWINFLUX_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TWINFLUX_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
