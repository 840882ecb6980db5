include(GoogleTest)

# briefels_add_test(<name> SOURCES <files…> [LIBS <targets…>] [GUI])
# One test program; each of its test cases becomes a CTest test. GUI tests get a
# QApplication on the offscreen platform, so they run without a display.
function(briefels_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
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
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRIEFELS_TEST_PYTHON=/usr/bin/python3")
endfunction()
