// What the door's renderer is told of a caller's terminal, and the bytes
// that hand the terminal back to the board. The frames themselves are drawn
// by the line's renderer (platform/line/line_render.h) as ANSI-BBS: code
// page 437, bold for bright, the bottom-right cell never written.
#pragma once

#include <string>
#include <string_view>

#include "platform/line/line_policy.h"

// The policy for a caller's terminal: ANSI-BBS, in UTF-8 for a terminal
// that reads it, and for a CTerm (SyncTERM, fTelnet) its erase of
// characters (ECH) and repeat (REP) as well.
line_policy door_policy(bool cterm, bool utf8);

// The bytes that hand the terminal back to the board: colours reset, the
// cursor shown, DOORWAY off (when it was set) and the cursor at column 1 of
// the bottom row.
std::string bbs_render_restore(int terminal_rows, bool doorway);

// DOORWAY mode on and off (SyncTERM's CSI = 255 h and l).
constexpr std::string_view doorway_on = "\x1b[=255h";
constexpr std::string_view doorway_off = "\x1b[=255l";
