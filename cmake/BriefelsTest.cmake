include(GoogleTest)

# The offscreen platform with a screen on which every window fits at its designed size.
set(BRIEFELS_TEST_PLATFORM
    "offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen_screen.json")

# briefels_add_test(<name> SOURCES <files…> [LIBS <targets…>] [SCREEN <file.json>] [GUI]
#                   [ENVIRONMENT <VAR=value…>] [KEYRING unlocked|locked|silent])
# One test program; each of its test cases becomes a CTest test named after the
# program, <name>.<Suite>.<Case>, so that ctest -R <name> runs them. GUI tests get a
# QApplication on the offscreen platform, so they run without a display; SCREEN
# describes another screen for it. ENVIRONMENT adds variables for the program's
# runs (LD_PRELOAD of a fault shim). No test reaches the user's keyring: a test
# program has none, unless KEYRING gives it one of its own: on Linux
# gnome-keyring in that state on a D-Bus session of its own (with_keyring.sh),
# on Windows the Credential Manager (under wine, that of the build's prefix).
function(briefels_add_test name)
    cmake_parse_arguments(ARG "GUI" "SCREEN;KEYRING" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    set(platform ${BRIEFELS_TEST_PLATFORM})
    if(ARG_SCREEN)
        set(platform "offscreen:configfile=${ARG_SCREEN}")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set(wrapper)
    if(WIN32)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/unhandled_exception_exit.cpp)
        if(NOT ARG_KEYRING)
            target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/no_keyring.cpp)
        endif()
    elseif(ARG_KEYRING)
        set(wrapper ${PROJECT_SOURCE_DIR}/tests/support/with_keyring.sh ${ARG_KEYRING})
    endif()
    if(ARG_GUI)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE briefels_test_gui_main)
        if(WIN32)
            # A static Qt links only the plugins named.
            qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
        endif()
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_link_libraries(${name} PRIVATE briefels_test_support ${ARG_LIBS})
    # Through env: CMake 3.25's PRE_TEST discovery keeps only the first
    # variable of an ENVIRONMENT test property.
    set(emulator env "QT_QPA_PLATFORM=${platform}" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"
        ${ARG_ENVIRONMENT} ${wrapper})
    if(WIN32)
        # wine hands QT_ variables to the program only under these names; the
        # offscreen platform takes its fonts from the folder given.
        list(APPEND emulator "WINEQT_QPA_PLATFORM=${platform}"
             WINEQT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
    # Under wine a program takes seconds to start, the first in a new wine prefix more.
    set(discovery_timeout 5)
    if(WIN32)
        set(discovery_timeout 120)
    endif()
    set(properties)
    if(WIN32)
        set(properties PROPERTIES FIXTURES_REQUIRED linux_helpers)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
        TEST_PREFIX "${name}." ${properties})
endfunction()
