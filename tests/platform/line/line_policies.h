// The policies and the drawing call the renderer's tests share.
#pragma once

#include <string>

#include "platform/line/line_render.h"

// The terminal edition's policy for an xterm-like terminal whose terminfo
// entry has bce, ech and rep (as xterm-256color's has).
inline line_policy xterm_policy(colour_mode colours = colour_mode::ansi16, bool cursor_shape = true) {
    line_policy policy = xterm_like_policy;
    policy.colours = colours;
    policy.cursor_shape = cursor_shape;
    policy.erase_characters = true;
    policy.repeat = true;
    return policy;
}

// A frame drawn on a terminal as wide as the screen and as high as the view.
inline void render_terminal_frame(line_picture& picture, const screen_frame& frame, const line_policy& policy,
                                  std::string& out, console_view view = whole_console) {
    line_render_frame(picture, frame, policy, view, screen_columns, view.row_count, out);
}
