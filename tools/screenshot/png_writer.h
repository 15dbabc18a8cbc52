// Writes a rendered screen as a PNG image with the 16-colour palette.
#pragma once

#include <string>

#include "platform/vga/vga_render.h"

// False, with the reason in error, when the file cannot be written.
bool write_png(const std::string& path, const indexed_image& image, std::string& error);
