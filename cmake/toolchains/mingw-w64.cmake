# What the two mingw-w64 toolchain files share; they set KORVALA_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KORVALA_MINGW_TRIPLET})
# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model of GCC 12 lacks.
# Linked statically, its thread library adds no DLL.
set(CMAKE_C_COMPILER ${KORVALA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVALA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVALA_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KORVALA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing but system DLLs beside the programs: the C++ and GCC run-times linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The programs run under Wine (tools/wine-run.sh, set as the emulator in the top CMakeLists.txt).
