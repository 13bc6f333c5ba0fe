# 32-bit x86 Linux (the x87 Extended; no SSE by default). It runs natively on
# x86-64 Linux, with no emulator: qemu-i386 raises no SIGFPE for x87 faults.
set(TWINFLUX_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
