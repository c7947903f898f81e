# Cross-builds title1 for 64-bit Windows with Debian's mingw-w64 (GCC, posix threads, for
# std::thread and std::mutex). The libraries built by scripts/windows/build-deps.sh are looked for
# in TITLE1_WINDOWS_DEPS (default: build-windows/deps under the source tree) and nowhere on the
# build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

if(NOT DEFINED TITLE1_WINDOWS_DEPS)
    set(TITLE1_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../../build-windows/deps)
endif()
cmake_path(ABSOLUTE_PATH TITLE1_WINDOWS_DEPS NORMALIZE)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${TITLE1_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable each: no libstdc++, libgcc or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Build-time tools and tests built here run under wine, in the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run.sh)
# zlib from Debian's mingw package, linked in like the rest (not its DLL).
set(ZLIB_USE_STATIC_LIBS ON)
# pkg-config reads only the Windows libraries' files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${TITLE1_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
