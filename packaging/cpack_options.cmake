# Read by cpack for every package: the time the archives' writers take.
if(CPACK_TWINFLUX_SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TWINFLUX_SOURCE_DATE_EPOCH}")
endif()
set(ENV{TZ} UTC)
