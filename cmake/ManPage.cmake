include(GNUInstallDirs)

# Makes the manual page <name>.<section> from <name>.<section>.in in the current source folder,
# with the project's version put in, compressed as Debian wants it (no time stamp, so that the
# package comes out the same each time), and installs it; with COMPONENT, only when that component
# is installed by name, as a program kept out of the package is. Windows has no use for one.
function(korvala_add_man_page name section)
    cmake_parse_arguments(PARSE_ARGV 2 page "" COMPONENT "")
    if(WIN32)
        return()
    endif()
    set(page ${name}.${section})
    configure_file(${page}.in ${page} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND gzip -9nc ${page} > ${page}.gz
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page} VERBATIM)
    add_custom_target(${name}_man_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
    if(page_COMPONENT)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
            COMPONENT ${page_COMPONENT} EXCLUDE_FROM_ALL)
    else()
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endif()
endfunction()
