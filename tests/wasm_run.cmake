# The whole program under the WebAssembly runner, in a fresh directory: it
# must write the exact table (SIZE bytes, SHA-256 SHA256) and, having no
# command processor, end with 255.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} WORKING_DIRECTORY ${DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(SHA256 ${DIR}/Twinflux.dat digest)
file(SIZE ${DIR}/Twinflux.dat size)
message("status ${status}, ${size} bytes, SHA-256 ${digest}")
if(NOT status EQUAL 255 OR NOT size EQUAL "${SIZE}" OR NOT digest STREQUAL "${SHA256}"
   OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "the WebAssembly run went wrong: ${out}${err}")
endif()
