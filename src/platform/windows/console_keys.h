// The Windows console's key events as the PC's key codes: what the BIOS
// keyboard gives for each key press, one code for a character and two (0,
// then the scan code) for a key without one. Pure: the console layer hands
// in the fields of each KEY_EVENT_RECORD.
#pragma once

#include <cstdint>
#include <vector>

// The fields of a console key event, named as the system names them.
struct console_key_event {
    bool key_down;
    std::uint16_t repeat_count;
    std::uint16_t virtual_key_code;
    std::uint16_t virtual_scan_code;
    char16_t unicode_char;
    std::uint32_t control_key_state;
};

// The codes of one press of the key, at most two.
struct console_key_codes {
    std::uint8_t count = 0;
    std::uint8_t codes[2]{};
};

// What one press gives: nothing for a release (the PC's keyboard gives no
// key for one), a modifier alone or a key the PC has no code for.
console_key_codes console_key_codes_of(const console_key_event& event);

// What the whole event gives, in order: a repeat count above 1 stands for
// that many presses (the key held down, as the PC's typematic repeat
// gives it again and again); a count of 0 for one.
std::vector<std::uint8_t> console_key_event_codes(const console_key_event& event);
