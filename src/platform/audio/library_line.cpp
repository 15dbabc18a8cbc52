/*
 * Maps bytes one by one to printable ASCII until the limit, then trims, so leading blanks count
 * towards it.
 */
#include "platform/audio/library_line.h"

std::string library_line_cleaned(std::string_view text) {
    std::string line;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (line.size() == library_line_limit) break;
        line += byte == '\t' ? ' ' : (byte < 0x20 || byte >= 0x7F) ? '?' : c;
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // A non-blank exists here, so the search cannot give npos.
    line.erase(line.find_last_not_of(' ') + 1);
    return line.substr(first);
}
