# What the page downloads stays small. The modules: a branch of the sources
# that pulls a library's tables into them (to_chars, some 100 KB) is caught
# here, though the table comes out the same. The one-file page, all of it in
# one download: an inlined copy of a module with its debug sections, a script
# inlined twice. Each limit leaves room to grow (the one-file page's about an
# eighth above its size when its limit was set); raising one is a decision of
# its own commit. Each file's room left is printed.
#   cmake -DPAGE=<build>/page -P page_sizes.cmake
set(limits "twinflux.wasm|131072" "twinflux_explore.wasm|114688" "twinflux.html|327680")
set(failed "")
foreach(pair IN LISTS limits)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 limit)
    if(NOT EXISTS ${PAGE}/${name})
        message(FATAL_ERROR "${PAGE}/${name} is missing; build the page first")
    endif()
    file(SIZE ${PAGE}/${name} size)
    math(EXPR kib "${size} / 1024")
    math(EXPR limit_kib "${limit} / 1024")
    if(size GREATER limit)
        string(APPEND failed "${name} is ${size} bytes (${kib} KiB), over its limit of ${limit_kib} KiB\n")
    else()
        math(EXPR room "${limit} - ${size}")
        math(EXPR room_percent "100 * ${room} / ${limit}")
        message("${name}: ${size} bytes (${kib} KiB), limit ${limit_kib} KiB, ${room} bytes (${room_percent}% of it) left")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "${failed}")
endif()
