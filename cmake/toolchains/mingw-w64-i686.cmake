# Cross-build for 32-bit Windows with Debian's mingw-w64. Compiled only: 32-bit
# programs do not run under wine64 alone.
set(QUILLMARK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
