# Cross-builds the Windows programs (32-bit) with mingw-w64; the tests run under Wine when wine32
# is installed (tools/test-win32.sh).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
set(KORVALA_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
