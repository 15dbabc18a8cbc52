// A line a library said, as the program keeps it to show it, on every
// system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t library_line_limit = 300;  // longer lines are cut here

// A line fit for the screen: printable ASCII, tabs as blanks, other bytes
// as "?", blanks at the ends dropped, at most library_line_limit bytes.
std::string library_line_cleaned(std::string_view text);
