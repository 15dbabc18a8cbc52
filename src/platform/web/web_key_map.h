// What a browser key press gives the program: the key codes of the PC
// keyboard for a KeyboardEvent, as the terminal edition gives them for the
// bytes a terminal sends. A pure function of the event.
#pragma once

#include <cstdint>
#include <string_view>

struct web_key_event {
    std::string_view key;   // KeyboardEvent.key: "a", "é", "Enter", "ArrowUp", "F5"...
    std::string_view code;  // KeyboardEvent.code: the key's place ("KeyM", "Digit1"), for Alt
    unsigned modifiers;     // key_shift | key_alt | key_ctrl | key_meta (platform/pc_codes/scan_codes.h)
};

// One code, or an extended key's two (0 and its scan code); none when the
// program has no code for the key, which the page then leaves to the browser.
struct key_press_codes {
    int count;
    std::uint8_t codes[2];
};

key_press_codes key_codes_of(const web_key_event& event);
