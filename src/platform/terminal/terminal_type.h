// What the terminal type in TERM says the terminal can do. The program
// speaks ECMA-48 itself; the terminfo database is read only to refuse a
// terminal that cannot place its cursor (a printing terminal, "dumb") and
// to learn which erases the renderer may use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What a terminfo entry says of the capabilities the program cares about.
struct terminfo_facts {
    bool places_cursor = false;      // cup
    bool back_colour_erase = false;  // bce: erases paint the current background
    bool erase_characters = false;   // ech
    bool repeat_character = false;   // rep
};

// The facts of a compiled terminfo entry; nothing when the bytes are no entry.
std::optional<terminfo_facts> terminfo_entry_facts(std::span<const std::uint8_t> entry);

// The facts of the type's own entry; nothing when it has none.
std::optional<terminfo_facts> terminal_type_facts(const std::string& type);

// False for "dumb" and for a type whose terminfo entry has no cursor
// addressing (cup); true for every other type, one without an entry too.
bool terminal_type_places_cursor(const std::string& type);

// Whether a compiled terminfo entry has cursor addressing; nothing when the
// bytes are no entry.
std::optional<bool> terminfo_entry_places_cursor(std::span<const std::uint8_t> entry);
