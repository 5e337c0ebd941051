# litehtml lays out the operator's page. It is linked static on both systems,
# so that the launcher carries it: Debian's package names it litehtml-static,
# beside libgumbo.a; the prefix scripts/setup-windows builds exports litehtml
# with the gumbo it bundles. LAUNCHER_LITEHTML holds what to link; it stays
# empty on Windows when that prefix is missing, and the page is then a link.
set(LAUNCHER_LITEHTML "")
if(WIN32)
    find_package(litehtml QUIET)
else()
    find_package(litehtml REQUIRED)
endif()
if(TARGET litehtml-static)
    find_library(LAUNCHER_GUMBO_LIBRARY NAMES libgumbo.a gumbo REQUIRED)
    set(LAUNCHER_LITEHTML litehtml-static ${LAUNCHER_GUMBO_LIBRARY})
elseif(TARGET litehtml)
    # Windows headers read text as UTF-16 unless told otherwise.
    set_property(TARGET litehtml APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LITEHTML_UTF8)
    set(LAUNCHER_LITEHTML litehtml)
    if(TARGET gumbo)
        list(APPEND LAUNCHER_LITEHTML gumbo)
    endif()
endif()
if(LAUNCHER_LITEHTML)
    message(STATUS "The operator's page is laid out with litehtml")
else()
    message(STATUS "No litehtml: the operator's page is a link to open in the browser")
endif()
