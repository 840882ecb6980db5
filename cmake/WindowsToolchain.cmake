# Cross-compiles for 64-bit Windows with Debian's MinGW-w64. The posix thread model
# is the one whose libstdc++ has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRIEFELS_WINDOWS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRIEFELS_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIEFELS_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIEFELS_WINDOWS_TRIPLE}-windres)

# Libraries and packages come from the MinGW root and from the prefix of the
# toolchain cache (the environment's BRIEFELS_WINDOWS_PREFIX, kept for later
# runs), never from the Linux system.
if(DEFINED ENV{BRIEFELS_WINDOWS_PREFIX})
    set(BRIEFELS_WINDOWS_PREFIX "$ENV{BRIEFELS_WINDOWS_PREFIX}" CACHE PATH
        "The prefix of the Windows toolchain cache (scripts/windows-cache)")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${BRIEFELS_WINDOWS_TRIPLE})
if(BRIEFELS_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${BRIEFELS_WINDOWS_PREFIX}")
    list(APPEND CMAKE_PREFIX_PATH "${BRIEFELS_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file to ship: without -static the programs need libgcc_s_seh-1.dll,
# libstdc++-6.dll and libwinpthread-1.dll beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Qt's tools (moc, rcc, uic) are the Linux ones of the same Qt version.
set(QT_HOST_PATH /usr)
file(GLOB BRIEFELS_HOST_QT_INFO /usr/lib/*/cmake/Qt6HostInfo)
if(BRIEFELS_HOST_QT_INFO)
    cmake_path(GET BRIEFELS_HOST_QT_INFO PARENT_PATH QT_HOST_PATH_CMAKE_DIR)
endif()

# Test programs run under wine, in a wine prefix of the build folder's own;
# without winemenubuilder, a program that makes a shortcut adds nothing to the
# Linux desktop's menus. run-under-wine keeps wine's own processes off the
# program's output.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    WINEDLLOVERRIDES=winemenubuilder.exe=d wine)
