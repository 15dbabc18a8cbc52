// Keys as the bytes a terminal (xterm and its kin) sends for them.
#pragma once

#include <string_view>

namespace terminal_keys {
constexpr std::string_view enter = "\r";
constexpr std::string_view escape = "\x1b";
constexpr std::string_view backspace = "\x7f";
constexpr std::string_view ctrl_j = "\n";
constexpr std::string_view up = "\x1b[A";
constexpr std::string_view down = "\x1b[B";
constexpr std::string_view right = "\x1b[C";
constexpr std::string_view left = "\x1b[D";
constexpr std::string_view page_down = "\x1b[6~";
constexpr std::string_view shift_f5 = "\x1b[15;2~";
constexpr std::string_view alt_m = "\x1bm";
constexpr std::string_view f1 = "\x1bOP";
}  // namespace terminal_keys
