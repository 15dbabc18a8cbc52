# The hardening a distribution builds its packages with (Debian's
# dpkg-buildflags): checked buffer functions where the compiler optimises,
# stack protection, and relocations resolved and made read-only at start.
# Not for the sanitizer build (whose checks cover the same ground and clash
# with the checked functions) nor for the page, which has no such loader.
# Included from src/, so it applies to the program's sources alone.
option(QUARN_HARDENING "Build with the distributions' hardening flags" ON)
if(QUARN_HARDENING AND NOT QUARN_SANITIZE AND NOT EMSCRIPTEN)
  add_compile_options(-fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # An ELF loader's; the Windows linker marks the .exe for ASLR and DEP by
  # itself, and mingw's checks are in a library of their own.
  if(WIN32)
    link_libraries(ssp)
  else()
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()
