# add_version_note(TARGET DESCRIPTION VERSION): gives an executable the ELF
# note from which the launcher reads a file's description and version (the
# part a version resource plays on Windows).
function(add_version_note target description version)
    if(WIN32)
        return()
    endif()
    set(VERSION_NOTE_DESCRIPTION "${description}")
    set(VERSION_NOTE_VERSION "${version}")
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionNote.cpp.in ${out} @ONLY)
    target_sources(${target} PRIVATE ${out})
endfunction()
