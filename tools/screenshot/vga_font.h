// The 8 x 16 character font of the VGA text mode, read from a PC screen font
// file (PSF1 or PSF2, gzip-compressed or not) such as the console fonts under
// /usr/share/consolefonts/.
#pragma once

#include <cstdint>
#include <string>

constexpr int glyph_width = 8;    // pixels stored per glyph row
constexpr int glyph_height = 16;  // scan lines per glyph
constexpr int glyph_count = 256;  // one glyph per code-page-437 code

struct vga_font {
    // Row y of code c: bit 7 is the leftmost pixel.
    std::uint8_t glyphs[glyph_count][glyph_height];
};

// Reads the first 256 glyphs of the font file, in code order. False, with the
// reason in error, when the file cannot be read or is not an 8 x 16 font of at
// least 256 glyphs.
bool load_vga_font(const std::string& path, vga_font& font, std::string& error);
