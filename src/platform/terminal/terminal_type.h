// What the terminal type in TERM says the terminal can do. The program
// speaks ECMA-48 itself; the terminfo database is read only to refuse a
// terminal that cannot place its cursor (a printing terminal, "dumb").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// False for "dumb" and for a type whose terminfo entry has no cursor
// addressing (cup); true for every other type, one without an entry too.
bool terminal_type_places_cursor(const std::string& type);

// Whether a compiled terminfo entry has cursor addressing; nothing when the
// bytes are no entry.
std::optional<bool> terminfo_entry_places_cursor(std::span<const std::uint8_t> entry);
