# docs/twinflux.html is the one-file page this build writes, byte for byte:
# the copy users download is the page the sources make.
#   cmake -DBUILT=<build>/page/twinflux.html -DPUBLISHED=docs/twinflux.html -DREFRESH=<command> -P published.cmake
if(NOT EXISTS ${BUILT})
    message(FATAL_ERROR "${BUILT} is missing; build the page first")
endif()
if(NOT EXISTS ${PUBLISHED})
    message(FATAL_ERROR "${PUBLISHED} is missing; write it with: ${REFRESH}")
endif()
file(SHA256 ${BUILT} built)
file(SHA256 ${PUBLISHED} published)
if(NOT built STREQUAL published)
    message(FATAL_ERROR "${PUBLISHED} is not the page this build writes (SHA-256 ${published}, the build's ${built}); "
            "refresh it with: ${REFRESH}")
endif()
message("${PUBLISHED} is the page this build writes (SHA-256 ${built})")
