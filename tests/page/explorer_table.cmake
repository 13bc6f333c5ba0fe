# The explorer's pair for Δy = 1e-6, written by the program's table writer,
# must be the program's table: the same engine, step and time update.
execute_process(COMMAND ${TOOL} --table 1e-6 ${OUT} RESULT_VARIABLE status)
file(SHA256 ${OUT} digest)
if(NOT status EQUAL 0 OR NOT digest STREQUAL "${SHA256}")
    message(FATAL_ERROR "the explorer's table for 1e-6: status ${status}, SHA-256 ${digest}")
endif()
message("the explorer's table for 1e-6 is the program's")
