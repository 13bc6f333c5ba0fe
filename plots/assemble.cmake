# Copies the parts in plots/parts into the two shipped scripts, which must
# each stand alone beside a table. In a script, the lines between
#     # >>> parts/<name>.plt
#     # <<< parts/<name>.plt
# are that part, indented as the markers are; everything else is the
# script's own text.
#
#   cmake -P plots/assemble.cmake             rewrites the scripts
#   cmake -DCHECK=ON -P plots/assemble.cmake  fails where a script differs
#
# (The build's target "plots" runs the first.) Only string commands touch the
# text: CMake's lists would split it at every ";".
#
# The palette's lines come from the records in web/shared/roles.js, after
# parts/palette.plt's own text; its lines that begin "#:" are notes to the
# part's reader, not copied.

cmake_minimum_required(VERSION 3.25)
set(dir ${CMAKE_CURRENT_LIST_DIR})
include(${dir}/../cmake/looks.cmake)
twinflux_read_looks(looks)
twinflux_palette(palette "${looks}")
set(regenerate "cmake -P plots/assemble.cmake (or cmake --build <build> --target plots)")

# The parts each script holds, in order, so that none goes missing unseen.
set(parts_setting.plt startup palette moments picture_checks display_check window_place)
set(parts_setting2.plt startup palette moments animation picture_checks animation_start animation_wait display_check window_place)

set(failed FALSE)
foreach(script setting.plt setting2.plt)
    file(READ ${dir}/${script} text)
    set(rest "${text}")
    set(made "")
    set(found "")
    while(TRUE)
        string(REGEX MATCH "(^|\n)( *)# >>> parts/([a-z_]+)\\.plt\n" begin "${rest}")
        if(begin STREQUAL "")
            break()
        endif()
        set(indent "${CMAKE_MATCH_2}")
        set(name "${CMAKE_MATCH_3}")
        list(APPEND found ${name})
        string(FIND "${rest}" "${begin}" at)
        string(LENGTH "${begin}" length)
        math(EXPR from "${at} + ${length}")
        string(SUBSTRING "${rest}" 0 ${from} head)
        string(SUBSTRING "${rest}" ${from} -1 rest)
        set(end_marker "${indent}# <<< parts/${name}.plt\n")
        # At a line's start: where "\n" stands in "\n${rest}", the line starts in rest.
        string(FIND "\n${rest}" "\n${end_marker}" to)
        if(to LESS 0)
            message(FATAL_ERROR "plots/${script}: \"# >>> parts/${name}.plt\" has no \"${end_marker}\" after it")
        endif()
        string(SUBSTRING "${rest}" 0 ${to} old)
        string(SUBSTRING "${rest}" ${to} -1 rest)

        file(READ ${dir}/parts/${name}.plt part)
        if(name STREQUAL "palette")
            string(REGEX REPLACE "#:[^\n]*\n" "" part "${part}")
            string(APPEND part "${palette}")
        endif()
        if(NOT indent STREQUAL "")
            # Each line that holds anything, so that empty lines stay empty.
            string(REGEX REPLACE "\n([^\n])" "\n${indent}\\1" part "\n${part}")
            string(SUBSTRING "${part}" 1 -1 part)
        endif()
        if(CHECK AND NOT old STREQUAL part)
            message(SEND_ERROR "plots/${script}: its copy of parts/${name}.plt is not plots/parts/${name}.plt")
            set(failed TRUE)
        endif()
        string(APPEND made "${head}${part}")
    endwhile()
    string(APPEND made "${rest}")

    if(NOT found STREQUAL parts_${script})
        string(REPLACE ";" ", " found "${found}")
        string(REPLACE ";" ", " wanted "${parts_${script}}")
        message(FATAL_ERROR "plots/${script} holds the parts (${found}), where assemble.cmake lists (${wanted})")
    endif()
    set(made_${script} "${made}")
    set(text_${script} "${text}")
endforeach()

if(failed)
    message(FATAL_ERROR "A part is edited in plots/parts/, then copied into the scripts by ${regenerate}.")
endif()
if(NOT CHECK)
    foreach(script setting.plt setting2.plt)
        if(NOT made_${script} STREQUAL text_${script})
            file(WRITE ${dir}/${script} "${made_${script}}")
            message(STATUS "plots/${script}: written from its parts")
        endif()
    endforeach()
endif()
