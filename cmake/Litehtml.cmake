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
    set(litehtml_target litehtml-static)
elseif(TARGET litehtml)
    # Windows headers read text as UTF-16 unless told otherwise.
    set_property(TARGET litehtml APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LITEHTML_UTF8)
    set(LAUNCHER_LITEHTML litehtml)
    if(TARGET gumbo)
        list(APPEND LAUNCHER_LITEHTML gumbo)
    endif()
    set(litehtml_target litehtml)
endif()

# Which litehtml this is: Debian 12 has 0.6, the Windows prefix may hold 0.9,
# whose document container differs (no shared context, a box's backgrounds
# painted in one call, clips without open sides). Neither exports its version;
# the header each one alone has tells them apart, and the container reads
# LAUNCHER_LITEHTML_MINOR_VERSION.
if(LAUNCHER_LITEHTML)
    get_target_property(litehtml_includes ${litehtml_target} INTERFACE_INCLUDE_DIRECTORIES)
    set(LAUNCHER_LITEHTML_MINOR_VERSION "")
    foreach(folder IN LISTS litehtml_includes)
        if(EXISTS ${folder}/context.h)
            set(LAUNCHER_LITEHTML_MINOR_VERSION 6)
        elseif(EXISTS ${folder}/master_css.h)
            set(LAUNCHER_LITEHTML_MINOR_VERSION 9)
        endif()
    endforeach()
    if(NOT LAUNCHER_LITEHTML_MINOR_VERSION)
        message(FATAL_ERROR "litehtml in ${litehtml_includes} is neither 0.6 nor 0.9")
    endif()
    set_property(TARGET ${litehtml_target} APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS
                 LAUNCHER_LITEHTML_MINOR_VERSION=${LAUNCHER_LITEHTML_MINOR_VERSION})
    message(STATUS "The operator's page is laid out with litehtml 0.${LAUNCHER_LITEHTML_MINOR_VERSION}")
else()
    message(STATUS "No litehtml: the operator's page is a link to open in the browser")
endif()
