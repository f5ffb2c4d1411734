# Toolchain for 64-bit Windows from Debian's mingw-w64 with the posix thread model (Qt 6 needs std::thread).
# Libraries come only from the mingw sysroot and the prefixes in WINDOWS_PREFIXES (the cross-built
# Qt, libpng and GoogleTest that scripts/windows keeps), never from the build machine's /usr; moc,
# rcc and uic are the build machine's own, found by Qt through QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_AR ${mingw_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

# Try-compile projects see the same prefixes.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables (gtest_discover_tests, add_test) run under Wine; scripts/windows test gives it
# its prefix, display and the folders of the DLLs (WINEPATH).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# pkg-config must not hand out the build machine's libraries (/usr/lib/x86_64-linux-gnu/pkgconfig).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${mingw_triplet}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
