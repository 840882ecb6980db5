# The Windows program and its products, made by scripts/windows:
# Briefels-<version>-setup.exe (NSIS) and Briefels-<version>-portable.zip.
set(BRIEFELS_DATA ${PROJECT_SOURCE_DIR}/data)
set(windows_out ${PROJECT_BINARY_DIR}/windows)

# The program's icon, for the exe, its Start-menu entry and the installer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND icon_pngs ${BRIEFELS_DATA}/icons/briefels-${size}.png)
endforeach()
add_custom_command(
    OUTPUT ${windows_out}/briefels.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_out}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/png_to_ico.py
            ${windows_out}/briefels.ico ${icon_pngs}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/png_to_ico.py ${icon_pngs}
    VERBATIM)
file(CONFIGURE OUTPUT ${windows_out}/briefels.rc
     CONTENT "1 ICON \"${windows_out}/briefels.ico\"\n")
enable_language(RC)
target_sources(briefels PRIVATE ${windows_out}/briefels.rc)
# The program is defined in src/app: the icon comes first through a target.
add_custom_target(briefels_icon DEPENDS ${windows_out}/briefels.ico)
add_dependencies(briefels briefels_icon)
# A static Qt links only the plugins named: Windows' own windows, and offscreen
# for the scripted check under wine (and the window tests).
qt_import_plugins(briefels INCLUDE Qt6::QWindowsIntegrationPlugin Qt6::QOffscreenIntegrationPlugin)
# A window program: no console window beside it.
set_target_properties(briefels PROPERTIES WIN32_EXECUTABLE ON)

# The licences ask that whoever gets the program can get its source, and that of
# the libraries linked into it: Debian's source packages of the versions used.
cmake_path(GET BRIEFELS_WINDOWS_PREFIX PARENT_PATH toolchain_cache)
file(STRINGS ${toolchain_cache}/versions.txt library_versions)
# Only what is linked in: GoogleTest serves the tests alone.
list(FILTER library_versions EXCLUDE REGEX "^googletest ")
list(TRANSFORM library_versions PREPEND "  ")
list(JOIN library_versions "\r\n" library_versions)
file(CONFIGURE OUTPUT ${windows_out}/BRONCODE.txt CONTENT [[
Briefels @PROJECT_VERSION@ is vrije software: u mag het verspreiden en/of wijzigen
onder de voorwaarden van de GNU General Public License, versie 3 of (naar keuze)
een latere versie (LICENSE.txt).

De broncode van Briefels is de broncode van deze versie in de opslagplaats van het
project; de thuispagina briefels.example.org staat in voor die van het project.

In briefels.exe zijn deze bibliotheken statisch gelinkt, gebouwd uit de
bronpakketten van Debian 12 van deze versies (elk te halen met
"apt-get source <naam>=<versie>"):
@library_versions@
Op die bronnen zijn alleen de wijzigingen in scripts/windows-patches van de
broncode van Briefels toegepast (curl: een al verbonden socket).
Qt staat onder de GNU LGPL versie 3, curl onder de curl-licentie;
hun licentieteksten staan in die bronpakketten.
]] @ONLY NEWLINE_STYLE CRLF)

set(setup ${PROJECT_BINARY_DIR}/Briefels-${PROJECT_VERSION}-setup.exe)
set(portable ${PROJECT_BINARY_DIR}/Briefels-${PROJECT_VERSION}-portable.zip)
set(stripped ${windows_out}/briefels.exe)
add_custom_command(
    OUTPUT ${stripped}
    COMMAND ${CMAKE_STRIP} -o ${stripped} $<TARGET_FILE:briefels>
    DEPENDS briefels
    VERBATIM)
add_custom_command(
    OUTPUT ${setup}
    COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DEXE=${stripped}
            -DEXAMPLE=${PROJECT_SOURCE_DIR}/examples/briefels.txt
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DSOURCES=${windows_out}/BRONCODE.txt
            -DICON=${windows_out}/briefels.ico -DOUTFILE=${setup}
            ${BRIEFELS_DATA}/windows/briefels.nsi
    DEPENDS ${stripped} ${windows_out}/briefels.ico ${windows_out}/BRONCODE.txt
            ${BRIEFELS_DATA}/windows/briefels.nsi ${PROJECT_SOURCE_DIR}/LICENSE
            ${PROJECT_SOURCE_DIR}/examples/briefels.txt
    VERBATIM)
# The portable copy: one folder with the program and the example template, the
# files beside it as the program's users know them.
set(zip_folder ${windows_out}/portable/Briefels)
add_custom_command(
    OUTPUT ${portable}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${windows_out}/portable ${portable}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${stripped} ${zip_folder}/briefels.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/briefels.txt
            ${zip_folder}/briefels.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${zip_folder}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${windows_out}/BRONCODE.txt ${zip_folder}/BRONCODE.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${windows_out}/portable
            zip -q -X -r ${portable} Briefels
    DEPENDS ${stripped} ${windows_out}/BRONCODE.txt ${PROJECT_SOURCE_DIR}/LICENSE
            ${PROJECT_SOURCE_DIR}/examples/briefels.txt
    VERBATIM)
add_custom_target(windows_products DEPENDS ${setup} ${portable})
add_custom_target(windows_portable_zip DEPENDS ${portable})
add_custom_target(windows_setup DEPENDS ${setup})
