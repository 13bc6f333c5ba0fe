# What `cmake --install` lays out and CPack packs (`package`, `package_source`):
# on Windows a folder with twinflux.exe, run.cmd and the scripts in plots\
# (where run.cmd finds them), zipped; on Linux the program and twinflux-run
# in bin/, the scripts in share/twinflux/, the docs in share/doc/twinflux/,
# as a tarball and, on x86-64, a Debian package. The WebAssembly build's
# product is the page (docs/twinflux.html), not a package.
set(TWINFLUX_DOCS README.md CHANGELOG.md LICENSE docs/run.md docs/pictures.md docs/page.md docs/packages.md docs/twinflux.html)
list(TRANSFORM TWINFLUX_DOCS PREPEND ${PROJECT_SOURCE_DIR}/)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    install(TARGETS twinflux RUNTIME DESTINATION .)
    install(PROGRAMS ${PROJECT_SOURCE_DIR}/run.cmd DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/plots/setting.plt ${PROJECT_SOURCE_DIR}/plots/setting2.plt DESTINATION plots)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt COPYONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
                  ${PROJECT_SOURCE_DIR}/docs/twinflux.html DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(GNUInstallDirs)
    install(TARGETS twinflux RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/twinflux-run DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/plots/setting.plt ${PROJECT_SOURCE_DIR}/plots/setting2.plt
            DESTINATION ${CMAKE_INSTALL_DATADIR}/twinflux)
    install(FILES ${TWINFLUX_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # Debian's place for the licence.
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
        list(APPEND CPACK_GENERATOR DEB)
    endif()
else()
    return()
endif()

set(CPACK_PACKAGE_NAME twinflux)
set(CPACK_PACKAGE_VENDOR "the twinflux developers")
set(CPACK_PACKAGE_CONTACT "the twinflux developers <maintainers@twinflux.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "the butterfly effect: two Lorenz trajectories one millionth apart, exactly")
set(CPACK_PACKAGE_DESCRIPTION "twinflux integrates the Lorenz system for two starts one millionth apart
into a table that is the same bytes on every machine, and draws with gnuplot
how the two trajectories part. twinflux-run FOLDER runs it in any folder.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_VERBATIM_VARIABLES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnuplot-nox | gnuplot")
# The C library's version the program needs, as dpkg-shlibdeps (dpkg-dev) reads it.
find_program(TWINFLUX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TWINFLUX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6")
endif()

# The sources as a checkout holds them: no git, no build folders, no npm packages.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-source)
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" top "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${top}/\\.git(/|$)" "^${top}/build[^/]*(/|$)" "^${top}/(node_modules|dist|out|_CPack_Packages)(/|$)"
    "~$" "\\.swp$")

# The same bytes from any clone, in any folder: every file's time is the
# commit's (SOURCE_DATE_EPOCH, as given or from git), its mode 644 or 755, and
# the archives are packed again with sorted entries (packaging/reproducible.cmake
# and repack.cmake).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TWINFLUX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    find_package(Git QUIET)
    if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE TWINFLUX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
set(CPACK_TWINFLUX_SOURCE_DATE_EPOCH "${TWINFLUX_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/reproducible.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/repack.cmake)
include(CPack)
