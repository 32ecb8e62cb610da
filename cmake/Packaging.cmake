# Packages made by CPack from what `cmake --install` puts in place: on Linux a Debian package
# (`cpack -G DEB` in the build folder makes korvala_<version>_<architecture>.deb), on Windows a
# ZIP (`cpack` in a cross build makes korvala-<version>-win64.zip or -win32.zip).

include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME korvala)
set(CPACK_PACKAGE_VENDOR "Korvala developers")
set(CPACK_PACKAGE_CONTACT "Korvala developers <korvala@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "count the folders, files and bytes below a directory")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvala walks every file and folder below a directory, depth first, with a
running count and byte total as it goes, and then shows how many folders and
files it found, their bytes, the same in kilobytes, and the root of the tree.

The package holds the desktop program (korvala) and the command-line program
(korvala-scan).")
set(CPACK_STRIP_FILES ON)

if(NOT WIN32)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so
    # the desktop program needs them named, and its fonts map best onto Liberation's.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackRequirements.cmake)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

    # What a Debian package carries beside the programs: the copyright file and the changelog,
    # compressed without a time stamp so that the package comes out the same each time.
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
    add_custom_command(OUTPUT changelog.gz
        COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > changelog.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
    add_custom_target(korvala_changelog ALL DEPENDS changelog.gz)
    install(FILES packaging/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})
endif()

if(WIN32)
    # The two programs, their README and the licence at the top of the archive.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(KORVALA_WINDOWS_ARCHITECTURE win64)
    else()
        set(KORVALA_WINDOWS_ARCHITECTURE win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME korvala-${PROJECT_VERSION}-${KORVALA_WINDOWS_ARCHITECTURE})
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # Text files with the line ends that every Notepad shows, Windows 7's included.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt README.txt @ONLY
        NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
        DESTINATION .)
endif()

include(CPack)
