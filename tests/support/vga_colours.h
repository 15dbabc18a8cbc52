// The 16 PC colours as the VGA shows them, as 0xRRGGBB in PC colour order:
// the tests' own table, kept apart from the program's so that each checks the
// other.
#pragma once

#include <cstdint>

constexpr std::uint32_t vga_rgb[16] = {
    0x000000,  // black
    0x0000AA,  // blue
    0x00AA00,  // green
    0x00AAAA,  // cyan
    0xAA0000,  // red
    0xAA00AA,  // magenta
    0xAA5500,  // brown
    0xAAAAAA,  // light grey
    0x555555,  // dark grey
    0x5555FF,  // light blue
    0x55FF55,  // light green
    0x55FFFF,  // light cyan
    0xFF5555,  // light red
    0xFF55FF,  // light magenta
    0xFFFF55,  // yellow
    0xFFFFFF,  // white
};

// Red, green and blue put together as in the table.
constexpr std::uint32_t rgb_value(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
}
