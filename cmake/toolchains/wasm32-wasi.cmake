# WebAssembly (wasm32-wasi) with Debian's clang-14 and lld-14, wasi-libc and
# libc++ (wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32). The program and the tests run under node's
# WASI through wasi-run.mjs beside this file, which lets them use the
# current directory.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# raise(SIGFPE) needs wasi-libc's signal emulation; its libc++ has no
# exceptions; GoogleTest cannot redirect streams without dup().
set(CMAKE_CXX_FLAGS_INIT "-D_WASI_EMULATED_SIGNAL -fno-exceptions -DGTEST_HAS_STREAM_REDIRECTION=0")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lwasi-emulated-signal")
find_program(TWINFLUX_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TWINFLUX_NODE} --no-warnings ${CMAKE_CURRENT_LIST_DIR}/wasi-run.mjs)
# clang-14 runs binaryen's wasm-opt on the linked module whenever one is on
# PATH and the link line has an -O level: the module would then depend on
# what is installed. -O0 last on the link line keeps it out (it sets nothing
# else for a link without LTO); the compile keeps its own -O.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-O0")
