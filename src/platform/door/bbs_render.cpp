/*
 * Fits the line renderer's ANSI-BBS policy to one caller's terminal and builds the bytes that give
 * that terminal back.
 */
#include "platform/door/bbs_render.h"

#include <algorithm>

#include "platform/line/line_render.h"

line_policy door_policy(bool cterm, bool utf8) {
    line_policy policy = ansi_bbs_policy;
    if (utf8) {
        // Today's terminal, whose own colours (after SGR 0) may be any.
        policy.encoding = glyph_encoding::utf8;
        policy.reset_is_grey_on_black = false;
    }
    policy.erase_characters = cterm;
    policy.repeat = cterm;
    return policy;
}

std::string bbs_render_restore(int terminal_rows, bool doorway) {
    std::string out;
    out += sgr_reset;
    if (doorway) out += doorway_off;
    out += "\x1b[";
    // A height of zero or less still names row 1; with no column given, the terminal takes column
    // 1.
    line_append_number(out, std::max(1, terminal_rows));
    out += 'H';
    out += cursor_show;
    return out;
}
