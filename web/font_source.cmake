# Turns a PC screen font (PSF1 or PSF2, already uncompressed) of 8 x 16
# glyphs into the C++ source of the page's VGA font: the first 256 glyphs in
# code order. Run as cmake -DFONT=file.psf -DOUTPUT=font.cpp -P font_source.cmake.
file(READ "${FONT}" hex HEX)
string(LENGTH "${hex}" hex_length)

# Reads the little-endian 32-bit number at byte offset into variable out.
function(little_endian_32 offset out)
  math(EXPR at "${offset} * 2")
  set(value 0)
  foreach(byte 3 2 1 0)
    math(EXPR byte_at "${at} + ${byte} * 2")
    string(SUBSTRING "${hex}" ${byte_at} 2 digits)
    math(EXPR value "${value} * 256 + 0x${digits}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

string(SUBSTRING "${hex}" 0 4 psf1_magic)
string(SUBSTRING "${hex}" 0 8 psf2_magic)
if(psf1_magic STREQUAL "3604")
  set(offset 4)
  string(SUBSTRING "${hex}" 6 2 height_digits)
  math(EXPR height "0x${height_digits}")
  set(width 8)
  set(glyph_bytes ${height})
elseif(psf2_magic STREQUAL "72b54a86")
  little_endian_32(8 offset)
  little_endian_32(20 glyph_bytes)
  little_endian_32(24 height)
  little_endian_32(28 width)
else()
  message(FATAL_ERROR "${FONT} is not a PC screen font (PSF1 or PSF2)")
endif()
if(NOT width EQUAL 8 OR NOT height EQUAL 16 OR NOT glyph_bytes EQUAL 16)
  message(FATAL_ERROR "${FONT}: the glyphs are ${width} x ${height}, not 8 x 16")
endif()
math(EXPR needed "(${offset} + 256 * 16) * 2")
if(hex_length LESS needed)
  message(FATAL_ERROR "${FONT}: fewer than 256 glyphs")
endif()

math(EXPR start "${offset} * 2")
string(SUBSTRING "${hex}" ${start} 8192 glyphs)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," glyphs "${glyphs}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 glyph_pattern)
string(REGEX REPLACE "(${glyph_pattern})" "    {\\1},\n" glyphs "${glyphs}")
file(WRITE "${OUTPUT}" "// Generated at build time from ${FONT}; not edited by hand.
#include \"vga_font.h\"

extern const vga_font web_vga_font;
const vga_font web_vga_font = {{
${glyphs}}};
")
