# 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, linked statically so
# that qemu-aarch64-static runs it without an ARM sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Runs the tests (and, through them, the program) on this machine.
find_program(TWINFLUX_QEMU_AARCH64 qemu-aarch64-static)
if(TWINFLUX_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TWINFLUX_QEMU_AARCH64})
endif()
