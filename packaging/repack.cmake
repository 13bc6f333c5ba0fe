# Run by cpack after it has packed: the tarballs and zips again, from the
# same files, with their entries sorted by name, the commit's time, owner
# root and no time in the gzip header, as CPack's own archives (CMake 3.25)
# have neither sorted entries nor a fixed header. The Debian package is
# already the same bytes each time and stays as CPack made it.
set(epoch "${CPACK_TWINFLUX_SOURCE_DATE_EPOCH}")
get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.tar\\.gz$")
        set(time_option "")
        if(epoch)
            set(time_option "--mtime=@${epoch}")
        endif()
        execute_process(
            COMMAND tar --sort=name ${time_option} --owner=0 --group=0 --numeric-owner --format=gnu -C "${parent}" -cf - "${top}"
            COMMAND gzip -n -9
            OUTPUT_FILE "${package}.new" COMMAND_ERROR_IS_FATAL ANY)
    elseif(package MATCHES "\\.zip$")
        execute_process(COMMAND find "${top}" WORKING_DIRECTORY "${parent}" OUTPUT_VARIABLE names COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX REPLACE "\n$" "" names "${names}")
        string(REPLACE "\n" ";" names "${names}")
        list(SORT names)
        list(JOIN names "\n" names)
        file(WRITE "${parent}/${top}.names" "${names}\n")
        file(REMOVE "${package}.new")
        # -X: no owners or extra times, only each entry's time, in UTC.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -9 -q "${package}.new" -@
            INPUT_FILE "${parent}/${top}.names" WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
    else()
        continue()
    endif()
    file(RENAME "${package}.new" "${package}")
    message(STATUS "Packed again, sorted and with fixed times: ${package}")
endforeach()
