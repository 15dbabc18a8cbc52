// What terminals send for the PC's keys that have no character of their
// own: escape sequences, some of which differ between terminal families.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc_codes/scan_codes.h"

// Terminals that give some sequences a meaning of their own. ESC [25~ to
// ESC [34~ are Shift+F1 to Shift+F8 on the Linux console (and read so on
// every terminal but rxvt), Shift+F3 to Shift+F10 under rxvt.
enum class key_family : std::uint8_t { standard, rxvt };

// The terminals a row of the sequence table holds for.
enum class row_family : std::uint8_t { every, standard_only, rxvt_only };

// One escape sequence, written without its leading ESC.
struct key_sequence_row {
    std::string_view bytes;
    pc_key key;
    unsigned modifiers;  // modifiers the sequence itself stands for
    row_family family = row_family::every;
};

// The row whose bytes (after ESC) are exactly these on a terminal of this
// family, or null.
const key_sequence_row* find_key_sequence(std::string_view bytes, key_family family);
