# LAUNCHER_FUZZ: the libFuzzer harnesses of tests/fuzz and the libraries they
# use, all with sanitizer coverage (clang only; nothing else is configured).
option(LAUNCHER_FUZZ "Build only the libFuzzer harnesses (clang)" OFF)
if(LAUNCHER_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LAUNCHER_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# LAUNCHER_SANITIZE: the whole build, tests included, under AddressSanitizer and
# UndefinedBehaviorSanitizer; undefined behaviour stops the program like a fault.
option(LAUNCHER_SANITIZE "Build everything with AddressSanitizer and UBSan" OFF)
if(LAUNCHER_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
