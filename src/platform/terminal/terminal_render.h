// What the terminal edition's renderer is told of its terminal, and the
// bytes that hand the terminal back to the shell. The frames themselves are
// drawn by the line's renderer (platform/line/line_render.h).
#pragma once

#include <string>

#include "platform/line/line_policy.h"

// The policy for the terminal in TERM and COLORTERM: the 16 colours or, with
// COLORTERM truecolor or 24bit, the exact palette; the cursor's shape but on
// the Linux console; the erases its terminfo entry says it takes (ECH, REP,
// and the background erases at all only with bce).
line_policy terminal_policy_from_environment();

// The bytes that hand the terminal back to the shell: colours reset, autowrap
// on, the user's own cursor shape, cursor shown (unless `cursor_shown` says
// the terminal shows it already), and the cursor at column 1 of the line
// below `cursor_row` (a new line when that is the bottom line). Nothing at
// all when nothing was ever drawn (cursor_row 0).
std::string render_restore(int cursor_row, bool cursor_shown, const line_policy& policy);
