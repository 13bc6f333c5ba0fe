# 32-bit ARM Linux, hard float (no unsigned __int128: the portable product), under qemu-arm-static.
set(TWINFLUX_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TWINFLUX_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
