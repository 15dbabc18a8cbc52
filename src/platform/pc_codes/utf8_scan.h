// Reading one UTF-8 character, as both editions' keyboards receive text.
// Only the shortest form of a character is taken: overlong forms, the
// surrogates' code points and anything past U+10FFFF are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum class utf8_state : std::uint8_t {
    complete,    // one whole character
    incomplete,  // the bytes end inside a character that is fine so far
    invalid,     // no character can start here
};

struct utf8_scan {
    utf8_state state;
    std::size_t length;  // complete: the character's bytes; invalid: the bytes to drop
    char32_t character;  // complete: the character
};

// The character the bytes begin with (ASCII is a character of one byte).
utf8_scan scan_utf8(std::span<const std::uint8_t> bytes);
