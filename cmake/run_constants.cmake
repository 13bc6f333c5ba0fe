# The run's constants for CMake, from the C++ headers that define them
# (src/step.h, src/run.h), for the plot scripts' assembly.
#   twinflux_run_constant(<var> <header> <name>)  the number's text as the header writes it
# Each is read as `constexpr <type> <name> = <decimal number>;` and any other
# form stops the assembly, rather than writing a script from a guess.

set(TWINFLUX_RUN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../src)

function(twinflux_run_constant var header name)
    file(READ ${TWINFLUX_RUN_SOURCE}/${header} text)
    # (No ";" in what a list counts: it would split there.)
    string(REGEX MATCHALL "(^|\n)constexpr[ \t]+[A-Za-z_:0-9]+[ \t]+${name}[ \t]*=" found "\n${text}")
    list(LENGTH found count)
    if(NOT count EQUAL 1 OR NOT "\n${text}" MATCHES "\nconstexpr[ \t]+[A-Za-z_:0-9]+[ \t]+${name}[ \t]*=([^;\n]*);")
        message(FATAL_ERROR "src/${header}: no one \"constexpr <type> ${name} = <number>;\" line")
    endif()
    set(value "${CMAKE_MATCH_1}")
    string(STRIP "${value}" value)
    if(NOT value MATCHES "^[0-9]+(\\.[0-9]+)?$")
        message(FATAL_ERROR "src/${header}: ${name} = ${value} is no decimal number of a form read here")
    endif()
    set(${var} "${value}" PARENT_SCOPE)
endfunction()
