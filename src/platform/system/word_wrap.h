// Breaking a text into lines for the screen: at its blanks, never parting a
// size such as "80 x 24" from its numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Lines of at most `width` characters. A word that does not fit on the line
// starts the next; a word wider than a whole line (a path, most likely) is
// cut: it goes on from where the line has room and over the lines below.
// Blanks at a break are dropped, blanks between words kept.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width);
