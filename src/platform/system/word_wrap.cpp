#include "platform/system/word_wrap.h"

#include <algorithm>

namespace {

bool is_number(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool starts_with_digit(std::string_view word) { return !word.empty() && word[0] >= '0' && word[0] <= '9'; }

// The text's words, a size such as "80 x 24" (or "80 x 24;") kept as one,
// so that a number is never parted from its unit; a size wider than a line
// falls back to its words. Two blanks in a row leave an empty word between.
std::vector<std::string_view> wrap_units(std::string_view text, std::size_t width) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string_view> units;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool size_follows =
            i + 2 < words.size() && is_number(words[i]) && words[i + 1] == "x" && starts_with_digit(words[i + 2]);
        // The three words stand next to each other in the text, one blank apart.
        const std::size_t size_length = size_follows ? words[i].size() + 3 + words[i + 2].size() : 0;
        if (size_follows && size_length <= width) {
            units.push_back(std::string_view(words[i].data(), size_length));
            i += 2;
        } else {
            units.push_back(words[i]);
        }
    }
    return units;
}

}  // namespace

std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
    width = std::max<std::size_t>(1, width);
    std::vector<std::string> lines;
    std::string line;
    for (std::string_view unit : wrap_units(text, width)) {
        const bool fits = line.size() + 1 + unit.size() <= width;
        // A word wider than a line goes on from where this one has room.
        const bool cut_here = unit.size() > width && line.size() + 1 < width;
        if (!line.empty()) {
            if (fits || cut_here) {
                line += ' ';
            } else {
                lines.push_back(std::move(line));
                line.clear();
            }
        }
        while (line.size() + unit.size() > width) {
            const std::size_t room = width - line.size();
            line += unit.substr(0, room);
            lines.push_back(std::move(line));
            line.clear();
            unit.remove_prefix(room);
        }
        line += unit;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}
