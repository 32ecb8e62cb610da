# Packages, made with `cpack` in a build directory.
set(CPACK_PACKAGE_NAME korvala)
set(CPACK_PACKAGE_VENDOR Korvala)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Measures a directory tree: folders, files and bytes")

if(WIN32)
    # A ZIP of korvala-scan.exe and its README: korvala-1.1-win64.zip or korvala-1.1-win32.zip.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(KORVALA_WINDOWS_ARCHITECTURE win64)
    else()
        set(KORVALA_WINDOWS_ARCHITECTURE win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME korvala-${PROJECT_VERSION}-${KORVALA_WINDOWS_ARCHITECTURE})
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)
endif()

include(CPack)
