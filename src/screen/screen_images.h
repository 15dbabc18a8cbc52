// The two stored screen pictures, the title image and the menu backdrop, and
// the routine that draws them. Each picture is a cell array: cells in screen
// order (row by row from the top left, 80 cells to a row), two bytes a cell,
// the character code first and then the attribute byte.
#pragma once

#include <cstdint>

constexpr int title_image_cells = 1600;    // rows 1-20
constexpr int menu_backdrop_cells = 1844;  // rows 1-23 and columns 1-4 of row 24

extern const std::uint8_t (&title_image)[title_image_cells * 2];
extern const std::uint8_t (&menu_backdrop)[menu_backdrop_cells * 2];

// Writes count cells from the cursor on: for each cell its attribute becomes
// current and its character is written, so the cursor advances and wraps and
// the attribute of the last cell stays current.
void draw_screen_image(const std::uint8_t* cells, int count);
