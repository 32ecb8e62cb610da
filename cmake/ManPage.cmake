include(GNUInstallDirs)

# Makes the manual page <name>.<section> from <name>.<section>.in in the current source folder,
# with the project's version put in, compressed as Debian wants it (no time stamp, so that the
# package comes out the same each time), and installs it. Windows has no use for one.
function(korvala_add_man_page name section)
    if(WIN32)
        return()
    endif()
    set(page ${name}.${section})
    configure_file(${page}.in ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND gzip -9nc ${page} > ${page}.gz
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page} VERBATIM)
    add_custom_target(${name}_man_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
