include(GoogleTest)

# The offscreen platform with a screen on which every window fits at its designed size.
set(BRIEFELS_TEST_PLATFORM
    "offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen_screen.json")

# briefels_add_test(<name> SOURCES <files…> [LIBS <targets…>] [SCREEN <file.json>] [GUI]
#                   [ENVIRONMENT <VAR=value…>])
# One test program; each of its test cases becomes a CTest test. GUI tests get a
# QApplication on the offscreen platform, so they run without a display; SCREEN
# describes another screen for it. ENVIRONMENT adds variables for the program's
# runs (LD_PRELOAD of a fault shim).
function(briefels_add_test name)
    cmake_parse_arguments(ARG "GUI" "SCREEN" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    set(platform ${BRIEFELS_TEST_PLATFORM})
    if(ARG_SCREEN)
        set(platform "offscreen:configfile=${ARG_SCREEN}")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE briefels_test_gui_main)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_link_libraries(${name} PRIVATE briefels_test_support ${ARG_LIBS})
    # Through env: CMake 3.25's PRE_TEST discovery keeps only the first
    # variable of an ENVIRONMENT test property.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
        "env;QT_QPA_PLATFORM=${platform};${ARG_ENVIRONMENT}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
