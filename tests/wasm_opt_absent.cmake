# The WebAssembly build with a wasm-opt on PATH: the link must not run it, and
# the modules must come out byte for byte as the build's own (PROGRAM, EXPLORER).
#   cmake -DSOURCE=<repository> -DDIR=<scratch> -DPROGRAM=<twinflux> -DEXPLORER=<twinflux_explore.wasm> -P wasm_opt_absent.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/bin)
# A wasm-opt that says it ran, and changes the module as a real one would.
file(WRITE ${DIR}/bin/wasm-opt "#!/bin/sh\necho \"$@\" >> '${DIR}/wasm-opt-ran'\nexit 0\n")
file(CHMOD ${DIR}/bin/wasm-opt PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{PATH} "${DIR}/bin:$ENV{PATH}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${DIR}/build -DBUILD_TESTING=OFF
                        -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchains/wasm32-wasi.cmake
                RESULT_VARIABLE configured OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR}/build --target twinflux twinflux_explore
                RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT configured EQUAL 0 OR NOT built EQUAL 0)
    message(FATAL_ERROR "the build with a wasm-opt on PATH failed: ${out}${err}")
endif()
if(EXISTS ${DIR}/wasm-opt-ran)
    file(READ ${DIR}/wasm-opt-ran ran)
    message(FATAL_ERROR "the link ran wasm-opt: ${ran}")
endif()
foreach(pair IN ITEMS "${PROGRAM}|twinflux" "${EXPLORER}|web/twinflux_explore.wasm")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 own)
    list(GET pair 1 built)
    file(SHA256 ${own} expected)
    file(SHA256 ${DIR}/build/${built} got)
    if(NOT got STREQUAL expected)
        message(FATAL_ERROR "with a wasm-opt on PATH ${built} differs: ${got}, not ${expected}")
    endif()
endforeach()
message("no wasm-opt run; the modules are the build's own")
