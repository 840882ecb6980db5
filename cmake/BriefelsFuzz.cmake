# Fuzz targets. With -DBRIEFELS_FUZZ=ON and clang (CXX=clang++), every target
# is a libFuzzer program and the whole build is instrumented for it, with the
# address and undefined-behaviour sanitizers. scripts/fuzz does all of that.
option(BRIEFELS_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)
if(BRIEFELS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "BRIEFELS_FUZZ needs clang: configure with CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# briefels_add_fuzzer(<name> SOURCES <files…> [LIBS <targets…>])
# The sources define the fuzz target, LLVMFuzzerTestOneInput, which checks its
# own rules and calls abort() when one is broken. Always built: <name>_replay,
# which runs the target over every file of fuzz/corpus/<name>/ and is the CTest
# test fuzz_corpus_<name>, so the ordinary test run replays the corpus. With
# BRIEFELS_FUZZ: also <name>_fuzzer, the libFuzzer program (scripts/fuzz <name>).
function(briefels_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp ${ARG_SOURCES})
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
    if(BUILD_TESTING)
        add_test(NAME fuzz_corpus_${name}
                 COMMAND ${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    endif()
    if(BRIEFELS_FUZZ)
        add_executable(${name}_fuzzer ${ARG_SOURCES})
        target_link_libraries(${name}_fuzzer PRIVATE ${ARG_LIBS})
        target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    endif()
endfunction()
