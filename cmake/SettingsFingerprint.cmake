# settings_fingerprint(OUT SETTINGS_FILE TABLE_FILE): a digest that tells two
# builds' settings apart without showing them: SHA-256 over the settings'
# values (each as "Section/Key=value", sorted; comments, blank lines and
# spacing do not count) and the substitution table's lines (sorted, comments
# and blank lines left out), its first 16 hexadecimal digits.
#
# As a script it prints the fingerprint of a settings file:
#   cmake -DSETTINGS=FILE [-DTABLE=FILE] -P cmake/SettingsFingerprint.cmake

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# The file's meaningful lines, one list element each. Semicolons and brackets,
# which CMake's lists read as structure, stand as the control characters 1, 2
# and 3 (the digest is taken over that form).
function(_fingerprint_lines out file)
    file(READ "${file}" text)
    string(ASCII 1 semicolon)
    string(ASCII 2 open)
    string(ASCII 3 close)
    string(REPLACE "\r" "" text "${text}")
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "[" "${open}" text "${text}")
    string(REPLACE "]" "${close}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(kept "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(NOT line STREQUAL "" AND NOT line MATCHES "^[#${semicolon}]")
            list(APPEND kept "${line}")
        endif()
    endforeach()
    set(${out} "${kept}" PARENT_SCOPE)
endfunction()

function(settings_fingerprint out settings table)
    _fingerprint_lines(lines "${settings}")
    string(ASCII 2 open)
    string(ASCII 3 close)
    set(section "")
    set(entries "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^${open}(.*)${close}$")
            string(STRIP "${CMAKE_MATCH_1}" section)
        elseif(line MATCHES "^([^=]*)=(.*)$")
            string(STRIP "${CMAKE_MATCH_1}" key)
            string(STRIP "${CMAKE_MATCH_2}" value)
            list(APPEND entries "${section}/${key}=${value}")
        endif()
    endforeach()
    list(SORT entries)
    _fingerprint_lines(substitutions "${table}")
    list(SORT substitutions)
    list(JOIN entries "\n" entries)
    list(JOIN substitutions "\n" substitutions)
    string(SHA256 digest "launcher settings\n${entries}\nsubstitution table\n${substitutions}\n")
    string(SUBSTRING "${digest}" 0 16 digest)
    set(${out} "${digest}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SETTINGS)
    cmake_policy(VERSION 3.25)
    if(NOT DEFINED TABLE)
        get_filename_component(TABLE "${CMAKE_CURRENT_LIST_DIR}/../config/mod-substitution.tsv" ABSOLUTE)
    endif()
    settings_fingerprint(fingerprint "${SETTINGS}" "${TABLE}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${fingerprint}")
endif()
