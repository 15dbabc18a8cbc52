// The 8 x 16 character font of the VGA text mode, read from the bytes of a PC
// screen font file (PSF1 or PSF2, uncompressed) such as the console fonts
// under /usr/share/consolefonts/.
#pragma once

#include <cstdint>
#include <span>
#include <string>

constexpr int glyph_width = 8;    // pixels stored per glyph row
constexpr int glyph_height = 16;  // scan lines per glyph
constexpr int glyph_count = 256;  // one glyph per code-page-437 code

struct vga_font {
    // Row y of code c: bit 7 is the leftmost pixel.
    std::uint8_t glyphs[glyph_count][glyph_height];
};

// Reads the first 256 glyphs of the font file's bytes, in code order. False,
// with the reason in error, when they are not an 8 x 16 font of at least 256
// glyphs.
bool read_vga_font(std::span<const std::uint8_t> file, vga_font& font, std::string& error);
