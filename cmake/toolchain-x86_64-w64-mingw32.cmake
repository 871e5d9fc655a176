# 64-bit Windows console programs, cross-compiled with MinGW-w64; the tests run under Wine.
set(VEMLO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
# Wine shows this machine's root folder as drive Z:.
set(VEMLO_TEST_PATH_PREFIX "Z:")
