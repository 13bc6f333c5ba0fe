# Shared by the Linux cross toolchains: Debian's g++-<triple>, linked
# statically so that qemu-user runs the program and the tests without the
# target's shared libraries. The including file sets TWINFLUX_TRIPLE,
# CMAKE_SYSTEM_PROCESSOR and, where the target needs one, TWINFLUX_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TWINFLUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TWINFLUX_TRIPLE}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/${TWINFLUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests, and through them the program, run under the emulator.
if(TWINFLUX_QEMU)
    find_program(TWINFLUX_QEMU_PATH ${TWINFLUX_QEMU} REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TWINFLUX_QEMU_PATH})
endif()
