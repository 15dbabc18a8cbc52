#include "flow/role_menu.h"

#include <cstdint>
#include <optional>
#include <string>

#include "flow/main_cycle.h"
#include "flow/quit_path.h"
#include "forms/field_editor.h"
#include "forms/form_catalogue.h"
#include "forms/roles.h"
#include "platform/pc_codes/ascii.h"
#include "screen/screen_images.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

namespace {
constexpr const char* menu_heading = "\xC4\xC4 Select Choice \xC4\xC4";
constexpr int menu_line_width = 19;  // the heading's, and every role's line, its label in blanks

// Each role's label stands on its own row below the heading.
int item_column(role item) { return menu_column + facts_of(item).menu_label_offset; }
int item_row(role item) { return menu_row + 1 + place_of(item); }

enum class menu_action { none, quit, up, down, confirm };

struct menu_key {
    std::uint8_t code;
    menu_action action;
};

// Tested in this order. An extended key's scan code acts like the character
// with the same code.
constexpr menu_key menu_keys[] = {
    {0x51, menu_action::quit},     // Q, q; PgDn
    {0x58, menu_action::quit},     // X, x; Shift+F5
    {0x1B, menu_action::quit},     // Esc
    {0x38, menu_action::up},       // 8 (keypad 8 with Num Lock)
    {0x32, menu_action::down},     // 2 (keypad 2 with Num Lock); Alt+M
    {0x4B, menu_action::up},       // K, k; Left arrow
    {0x48, menu_action::up},       // H, h; Up arrow
    {0x4D, menu_action::down},     // M, m; Right arrow
    {0x50, menu_action::down},     // P, p; Down arrow
    {0x0D, menu_action::confirm},  // Enter
};

void unhighlight_item(role item) {
    move_cursor(item_column(item), item_row(item));
    set_text_colour(pc_colour::cyan);
    write_text(facts_of(item).menu_label);
    pause_ms(pulse_step_pause);
    move_cursor(item_column(item), item_row(item));
    set_text_colour(pc_colour::dark_grey);
    write_text(facts_of(item).menu_label);
}

void draw_menu_screen() {
    set_cursor_shape(cursor_shape::hidden);
    clear_screen();
    draw_screen_image(menu_backdrop, menu_backdrop_cells);
    set_text_colour(pc_colour::dark_grey);
    move_cursor(menu_column + 1, menu_row);
    write_text(menu_heading);
    for (int place = 0; place < role_count; ++place) {
        const role item = role_at(place);
        const std::string label = facts_of(item).menu_label;
        std::string line(static_cast<std::size_t>(facts_of(item).menu_label_offset - 1), ' ');
        line += label;
        line.resize(static_cast<std::size_t>(menu_line_width), ' ');
        move_cursor(menu_column + 1, item_row(item));
        write_text(line.c_str());
    }
}

// One code per key: letters upper-cased, an extended key's scan code as is.
std::uint8_t read_menu_code() {
    std::uint8_t code = read_key();
    code = ascii_upper(code);
    if (code == 0) code = read_key();
    return code;
}

// Esc in a field abandons the form: the music stops and the program starts
// over at the title screen.
void run_form(role item, const application_settings& settings) {
    try {
        run_application_form(item, settings);
    } catch (const form_abandoned&) {
        stop_music();
        restart_from_title();
    }
}

menu_action action_of(std::uint8_t code) {
    for (const menu_key& key : menu_keys) {
        if (key.code == code) return key.action;
    }
    return menu_action::none;
}
}  // namespace

void role_menu(const application_settings& settings) {
    draw_menu_screen();
    int current_place = 0;
    std::optional<role> previous_item;  // none before the first highlight
    for (;;) {
        const role current_item = role_at(current_place);
        move_cursor(1, 1);
        set_text_colour(pc_colour::dark_grey);
        if (previous_item) unhighlight_item(*previous_item);
        set_text_colour(pc_colour::dark_grey);
        pulse_highlight(cyan_glow, item_column(current_item), item_row(current_item),
                        facts_of(current_item).menu_label);
        previous_item = current_item;
        switch (action_of(read_menu_code())) {
        case menu_action::quit:
            stop_music();
            closing_screen();
        case menu_action::up:
            --current_place;
            break;
        case menu_action::down:
            ++current_place;
            break;
        case menu_action::confirm:
            set_cursor_shape(cursor_shape::normal);
            run_form(current_item, settings);
            return;
        case menu_action::none:
            break;
        }
        if (current_place >= role_count) current_place = 0;
        if (current_place < 0) current_place = role_count - 1;
    }
}
