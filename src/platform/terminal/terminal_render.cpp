/*
 * Turns the environment's description of the terminal into a drawing policy, and builds the bytes
 * that leave the terminal fit for the shell. The policy made first is passed back in at the end,
 * so render_restore sends the autowrap and cursor-shape sequences only where that policy allows
 * them. Neither function writes to the terminal or keeps state.
 */
#include "platform/terminal/terminal_render.h"

#include <strings.h>

#include <optional>
#include <string_view>

#include "platform/line/line_render.h"
#include "platform/system/environment.h"
#include "platform/terminal/terminal_type.h"

namespace {

constexpr std::string_view cursor_users_shape = "\x1b[0 q";

bool starts_with(const std::optional<std::string>& value, const char* prefix) {
    return value && value->rfind(prefix, 0) == 0;
}

}  // namespace

line_policy terminal_policy_from_environment() {
    line_policy policy = xterm_like_policy;
    const std::optional<std::string> colours = environment_value("COLORTERM");
    if (colours && (strcasecmp(colours->c_str(), "truecolor") == 0 || strcasecmp(colours->c_str(), "24bit") == 0)) {
        policy.colours = colour_mode::truecolor;
    }
    const std::optional<std::string> type = environment_value("TERM");
    // The Linux console has no cursor-shape sequence and would print its ending.
    policy.cursor_shape = !starts_with(type, "linux");
    // No TERM, or no usable entry, leaves all three capabilities off, so nothing is assumed of an
    // unknown terminal.
    const std::optional<terminfo_facts> facts = type ? terminal_type_facts(*type) : std::nullopt;
    policy.erase_in_colour = facts && facts->back_colour_erase;
    policy.erase_characters = facts && facts->erase_characters;
    policy.repeat = facts && facts->repeat_character;
    return policy;
}

std::string render_restore(int cursor_row, bool cursor_shown, const line_policy& policy) {
    std::string out;
    if (cursor_row == 0) return out;
    out += sgr_reset;
    if (policy.autowrap_control) out += autowrap_on;
    if (policy.cursor_shape) out += cursor_users_shape;
    if (!cursor_shown) out += cursor_show;
    // Column 1 of the cursor's line, then down a line (scrolling at the bottom).
    out += "\x1b[";
    // Rows count from 1: for row 24 this makes ESC [24H, and the line feed then leads to row 25.
    line_append_number(out, cursor_row);
    out += "H\r\n";
    return out;
}
