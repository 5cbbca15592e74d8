# Cross build of the Windows executable with Debian's mingw-w64 (posix threads
# flavour, which std::thread and std::jthread need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only host packages that serve the cross build as well.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cross CACHE PATH "nlohmann/json for the cross build")

# The C and C++ runtimes and winpthread are linked in, so the executable
# needs no DLL of the toolchain next to it: only the system's and the web
# view's loader.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# g++ 12 reports a false -Wrestrict overlap inside std::string's own
# char_traits when inlining at -O3 (GCC bug 105651); it is no fault of ours,
# and -Werror would stop the build on it.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# Test programs built here run under Wine: Debian's 64-bit loader itself,
# since the "wine" wrapper also looks for a 32-bit Wine and says so on
# standard error, where the tests read the program's reports.
find_program(VELMORA_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VELMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
endif()
