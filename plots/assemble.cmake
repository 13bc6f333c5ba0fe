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
#
# The build's facts: a part asks for one as @TWINFLUX_<NAME>@, filled in as
# it is copied (STEP, the step h of src/step.h; T_END, the span of
# src/run.h; LUMA_<role>, the grey of a role's colour in the pictures, in
# percent). A script's own text holds them in the lines own_<script> below
# names, each found there once in that form and written with the facts; a
# fact asked for that is none, or an own line not found in its form, stops
# the assembly.

cmake_minimum_required(VERSION 3.25)
set(dir ${CMAKE_CURRENT_LIST_DIR})
include(${dir}/../cmake/looks.cmake)
include(${dir}/../cmake/run_constants.cmake)
twinflux_read_looks(looks)
twinflux_palette(palette "${looks}")
twinflux_run_constant(fact_STEP step.h h)
twinflux_run_constant(fact_T_END run.h T_END)

# text with each @TWINFLUX_<NAME>@ in it replaced by the fact.
function(fill_facts var text where)
    while(text MATCHES "@TWINFLUX_([A-Za-z0-9_]+)@")
        set(name "${CMAKE_MATCH_1}")
        if(name MATCHES "^LUMA_(.+)$")
            twinflux_look(colour "${looks}" ${CMAKE_MATCH_1} pictures colour)
            twinflux_luma(fact_${name} "${colour}")
        elseif(NOT DEFINED fact_${name})
            message(FATAL_ERROR "${where}: @TWINFLUX_${name}@ is no fact the assembly writes in")
        endif()
        string(REPLACE "@TWINFLUX_${name}@" "${fact_${name}}" text "${text}")
    endwhile()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Each script's own lines that hold facts, as they read with the facts'
# places marked (no ";" in one: a list would split there).
set(own_setting.plt "")
set(own_setting2.plt "\nSTEP = @TWINFLUX_STEP@\n" "set xrange [-1.5:@TWINFLUX_T_END@]")

# An own line as a pattern: its characters as they stand, a number where a fact goes.
function(own_pattern var line)
    string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" pattern "${line}")
    string(REGEX REPLACE "@TWINFLUX_[A-Za-z0-9_]+@" "[0-9]+(\\\\.[0-9]+)?" pattern "${pattern}")
    set(${var} "${pattern}" PARENT_SCOPE)
endfunction()

# A stretch of a script's own text with its own lines written with the facts.
function(fill_own var text script)
    foreach(line IN LISTS own_${script})
        own_pattern(pattern "${line}")
        fill_facts(filled "${line}" "plots/${script}")
        string(REGEX REPLACE "${pattern}" "${filled}" text "${text}")
    endforeach()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(regenerate "cmake -P plots/assemble.cmake (or cmake --build <build> --target plots)")

# The parts each script holds, in order, so that none goes missing unseen.
set(parts_setting.plt startup palette moments picture_checks display_check window_place)
set(parts_setting2.plt startup palette moments animation picture_checks animation_start animation_wait display_check window_place)

set(failed FALSE)
foreach(script setting.plt setting2.plt)
    file(READ ${dir}/${script} text)
    set(rest "${text}")
    set(made "")
    set(own "")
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
        fill_facts(part "${part}" "plots/parts/${name}.plt")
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
        string(APPEND own "${head}")
        fill_own(head "${head}" ${script})
        string(APPEND made "${head}${part}")
    endwhile()
    string(APPEND own "${rest}")
    fill_own(rest "${rest}" ${script})
    string(APPEND made "${rest}")
    foreach(line IN LISTS own_${script})
        own_pattern(pattern "${line}")
        string(REGEX MATCHALL "${pattern}" at "${own}")
        list(LENGTH at count)
        if(NOT count EQUAL 1)
            string(STRIP "${line}" line)
            message(FATAL_ERROR "plots/${script}: its own text holds \"${line}\" ${count} times, not once, with a number "
                "where the fact stands; a line that holds a fact is named, as it reads, in assemble.cmake's own_${script}")
        endif()
    endforeach()
    if(CHECK AND NOT own STREQUAL "")
        # The own text as the facts make it: what made holds outside the parts.
        set(own_filled "${own}")
        fill_own(own_filled "${own}" ${script})
        if(NOT own_filled STREQUAL own)
            message(SEND_ERROR "plots/${script}: its own lines are not what src/step.h and src/run.h make them")
            set(failed TRUE)
        endif()
    endif()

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
