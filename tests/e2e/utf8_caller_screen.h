// The screen of a board caller whose terminal reads UTF-8 (telnet or ssh
// from a modern terminal emulator): libvterm in UTF-8 mode, which answers
// the cursor-position and device-attributes queries as such terminals do
// (not as a CTerm), and shows bold as the bright colours, as terminals
// that read ANSI-BBS art are set to.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "vterm_screen.h"

class utf8_caller_screen : public vterm_screen {
public:
    // feed() takes the door's data (telnet taken out).
    utf8_caller_screen(int columns, int rows, std::function<void(std::string_view)> reply)
        : vterm_screen(columns, rows, {.bold_highbright = true}, std::move(reply)) {}
};
