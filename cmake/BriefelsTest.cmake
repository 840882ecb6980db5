include(GoogleTest)

# The offscreen platform with a screen on which every window fits at its designed size.
set(BRIEFELS_TEST_PLATFORM
    "offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen_screen.json")

# briefels_add_test(<name> SOURCES <files…> [LIBS <targets…>] [SCREEN <file.json>] [GUI])
# One test program; each of its test cases becomes a CTest test. GUI tests get a
# QApplication on the offscreen platform, so they run without a display; SCREEN
# describes another screen for it.
function(briefels_add_test name)
    cmake_parse_arguments(ARG "GUI" "SCREEN" "SOURCES;LIBS" ${ARGN})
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
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endfunction()
