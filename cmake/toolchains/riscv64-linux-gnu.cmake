# 64-bit RISC-V Linux (binary128 long double), under qemu-riscv64-static.
set(TWINFLUX_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TWINFLUX_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
