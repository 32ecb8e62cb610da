# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE). A Debian package's
# dependencies come from dpkg-shlibdeps, which CPack runs only where it finds that and `file`:
# without dpkg-shlibdeps it would make a package that depends on none of the libraries the
# programs need, and without `file` it fails with no word of why. So both must be there.
cmake_policy(SET CMP0109 NEW)  # a program is what may be run, not what may be read
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(korvala_shlibdeps dpkg-shlibdeps)
    find_program(korvala_file file)
    set(missing "")
    if(NOT korvala_shlibdeps)
        list(APPEND missing "dpkg-shlibdeps (Debian package dpkg-dev)")
    endif()
    if(NOT korvala_file)
        list(APPEND missing "file (Debian package file)")
    endif()
    if(missing)
        list(JOIN missing " and " missing)
        message(FATAL_ERROR "The Debian package's dependencies need ${missing}: "
            "sudo apt-get install dpkg-dev file")
    endif()
endif()
