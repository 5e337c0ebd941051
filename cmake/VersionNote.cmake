# add_version_note(TARGET DESCRIPTION VERSION): gives an executable the
# description and version the launcher reads from a file, and the fingerprint
# of the build settings: a version resource on Windows, an ELF note (the part
# a version resource plays) elsewhere.
function(add_version_note target description version)
    set(VERSION_NOTE_DESCRIPTION "${description}")
    set(VERSION_NOTE_VERSION "${version}")
    if(WIN32)
        string(REPLACE "." "," VERSION_RESOURCE_NUMBERS "${version}")
        set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionResource.rc.in ${out} @ONLY)
    else()
        set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.cpp)
        configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionNote.cpp.in ${out} @ONLY)
    endif()
    target_sources(${target} PRIVATE ${out})
endfunction()
