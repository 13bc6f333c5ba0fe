# 64-bit POWER Linux, little-endian (long double is double-double), under qemu-ppc64le-static.
set(TWINFLUX_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TWINFLUX_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
