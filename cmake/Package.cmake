# The Debian package (scripts/package): the programs, the manual, the desktop entry, the icon,
# man pages, copyright and changelog, made by CPack. Runtime dependencies are computed from the
# binaries by dpkg-shlibdeps; only what the binaries load at run time by name (the display
# plug-ins) is named here.
set(doc ${CMAKE_INSTALL_DATADIR}/doc/${KELDRA_PACKAGE_NAME})
set(work ${CMAKE_BINARY_DIR}/package-files)

# Man pages and the changelog gzipped without a time stamp, as Debian wants them.
find_program(GZIP gzip REQUIRED)
set(pages Keldra_data_viewer keldra-tool keldra-gen keldra-picture)
set(gzipped)
foreach(page ${pages})
    add_custom_command(
        OUTPUT ${work}/${page}.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
        COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/docs/man/${page}.1 > ${work}/${page}.1.gz
        DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.1
        VERBATIM)
    list(APPEND gzipped ${work}/${page}.1.gz)
    install(FILES ${work}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
string(TIMESTAMP today "%a, %d %b %Y 00:00:00 +0000" UTC)
file(WRITE ${work}/changelog
    "${KELDRA_PACKAGE_NAME} (${PROJECT_VERSION}) stable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- Kel-Dra Co. Ltd <support@kel-dra.co.jp>  ${today}\n")
add_custom_command(
    OUTPUT ${work}/changelog.gz
    COMMAND ${GZIP} -9 -n -c ${work}/changelog > ${work}/changelog.gz
    DEPENDS ${work}/changelog
    VERBATIM)
add_custom_target(package-files ALL DEPENDS ${gzipped} ${work}/changelog.gz)
install(FILES ${work}/changelog.gz ${CMAKE_SOURCE_DIR}/docs/copyright DESTINATION ${doc})

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KELDRA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kel-Dra Co., Ltd.")
set(CPACK_PACKAGE_CONTACT "Kel-Dra Co. Ltd <support@kel-dra.co.jp>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME ${KELDRA_PACKAGE_NAME}_${PROJECT_VERSION}_${arch}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arch})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 and Wayland display plug-ins are loaded by name, so no linked library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pdf-viewer")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kel-dra.co.jp/keldra-data-viewer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and uploader for Keldra NIRS sensor recordings")
# CPack puts the summary first and indents these lines itself (an empty line becomes " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Keldra Data Viewer shows the recordings of the Keldra wearable near-infrared
spectroscopy sensor (tissue haemoglobin OXHb, DXHb, TOHb and StO2, with the
accelerometer and gyroscope) as trend graphs, up to four at once. It uploads
the recording held in a sensor over Bluetooth LE, measures spans and event
intervals, prints, and exports SNIRF, EDF+ and pictures.

The command-line tools keldra-tool and keldra-gen read, measure, export and
generate recordings in batches.")
include(CPack)
