# IBM Z Linux, big-endian (binary128 long double), under qemu-s390x-static.
set(TWINFLUX_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TWINFLUX_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
