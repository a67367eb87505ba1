# Cross-build for 64-bit Windows with Debian's mingw-w64. The tests run under
# Wine when it is installed (wine64 is not on PATH in Debian's wine64 package).
set(QUILLMARK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

find_program(QUILLMARK_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUILLMARK_WINE64 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMARK_WINE64})
endif()
