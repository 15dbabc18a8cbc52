// The VGA font from a console font file, gzip-compressed or not (as the fonts
// under /usr/share/consolefonts/ are shipped).
#pragma once

#include <string>

#include "platform/vga/vga_font.h"

// False, with the reason and the path in error, when the file cannot be read
// or does not hold an 8 x 16 font of at least 256 glyphs.
bool load_vga_font(const std::string& path, vga_font& font, std::string& error);
