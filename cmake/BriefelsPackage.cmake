# Installing (`cmake --install`) and the Debian package (`cpack -G DEB`).
# The layout below is also how an installed copy recognises itself: the
# program in <prefix>/bin, the example template in <prefix>/share/briefels.
include(GNUInstallDirs)

set(BRIEFELS_ICON_SIZES 16 24 32 48 64 128 256)
set(BRIEFELS_DATA ${PROJECT_SOURCE_DIR}/data)

install(TARGETS briefels RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/briefels.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/briefels)
install(FILES ${BRIEFELS_DATA}/briefels.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${BRIEFELS_DATA}/org.example.briefels.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${BRIEFELS_DATA}/icons/briefels.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS BRIEFELS_ICON_SIZES)
    install(FILES ${BRIEFELS_DATA}/icons/briefels-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME briefels.png)
endforeach()

# Debian wants the manual page and the changelog compressed, without a time stamp.
set(compressed ${PROJECT_BINARY_DIR}/compressed)
add_custom_command(
    OUTPUT ${compressed}/briefels.1.gz ${compressed}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND gzip -9nc ${BRIEFELS_DATA}/briefels.1 > ${compressed}/briefels.1.gz
    COMMAND gzip -9nc ${BRIEFELS_DATA}/changelog > ${compressed}/changelog.gz
    DEPENDS ${BRIEFELS_DATA}/briefels.1 ${BRIEFELS_DATA}/changelog
    VERBATIM)
add_custom_target(briefels_compressed_docs ALL
    DEPENDS ${compressed}/briefels.1.gz ${compressed}/changelog.gz)
install(FILES ${compressed}/briefels.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${compressed}/changelog.gz ${BRIEFELS_DATA}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/briefels)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME briefels)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Briefels)
set(CPACK_PACKAGE_CONTACT "Briefels <briefels@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draw gift-exchange lots and mail every participant")
set(CPACK_PACKAGE_DESCRIPTION [[Briefels draws lots for a gift exchange (Sinterklaas lootjes trekken) so
that nobody draws himself or herself, and mails every participant, signed
by Sint, the name he or she drew. Nobody sees the draw on screen. The
program has a Dutch interface and sends its mail through an SMTP server.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://briefels.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Dutch texts, and the trust store that TLS to the mail server needs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, ca-certificates")
include(CPack)
