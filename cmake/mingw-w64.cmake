# Cross-building the Windows edition on Debian with mingw-w64, with the
# posix thread model (std::thread and std::mutex need it; the win32 model's
# compilers have neither). The program is linked statically, so that the
# .exe needs none of the compiler's DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(quarn_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quarn_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quarn_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${quarn_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${quarn_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The tests run the programs under wine (its prefix and quiet logging come
# from the tests' environment).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
