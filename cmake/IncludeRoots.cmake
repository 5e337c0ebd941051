# launcher_include_root(TARGET FOLDER): TARGET's headers, in src/FOLDER, are
# included as "FOLDER/Name.h" by TARGET and by what links it, and by nothing
# else. Each library gets an include root of its own in the build tree,
# holding only a link to its folder, instead of all of src/: an include of a
# library a target does not depend on (net including runlog) does not
# compile.
function(launcher_include_root target folder)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
    # A link left by an earlier layout must not keep a folder reachable.
    file(REMOVE_RECURSE ${root})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
