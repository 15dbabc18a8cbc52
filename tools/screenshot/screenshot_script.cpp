#include "screenshot_script.h"

#include <chrono>
#include <string_view>

using namespace std::chrono_literals;
using namespace std::string_view_literals;

namespace {
// How long the screen stands before a key: a look at a new screen, a move in
// the menu, a field about to be typed into or confirmed.
constexpr auto looking = 1800ms;
constexpr auto choosing = 800ms;
constexpr auto starting = 500ms;
constexpr auto confirming = 400ms;
// The animation ends on the screen that stands this long.
constexpr auto last_look = 3000ms;

constexpr std::string_view down_arrow = "\0\x50"sv;  // extended key: 0, then scan code 80
constexpr std::string_view enter = "\r";

// The title, the menu down to "Coder / Demo Maker", and that form's fields in
// their order with what is typed into them (the name fields capitalise the
// starts of words); then back in the menu, quit.
constexpr key_step script[] = {
    {.keys = " ", .hold = looking, .snapshot = "title-screen.png"},
    {.keys = down_arrow, .hold = 1200ms},
    {.keys = down_arrow, .hold = choosing},
    {.keys = enter, .hold = 1200ms, .snapshot = "role-menu.png"},
    {.keys = "night owl", .hold = 900ms},  // Handle
    {.keys = enter, .hold = confirming},
    {.keys = "ada lindqvist", .hold = starting},  // Real Name
    {.keys = enter, .hold = confirming},
    {.keys = "12 harbour lane", .hold = starting},  // Address
    {.keys = enter, .hold = confirming},
    {.keys = "port elliot", .hold = last_look, .animation_ends = true},  // Line 2
    {.keys = enter, .hold = confirming},
    {.keys = enter, .hold = confirming},       // Line 3
    {.keys = "5550142377", .hold = starting},  // Voice Number
    {.keys = enter, .hold = confirming},
    {.keys = "5550199001", .hold = starting},  // Data  Number
    {.keys = enter, .hold = confirming},
    {.keys = "031476", .hold = starting},  // Birthday
    {.keys = enter, .hold = confirming},
    {.keys = "f", .hold = starting},  // Sex
    {.keys = enter, .hold = confirming},
    {.keys = "14400", .hold = starting},  // Modem Speed
    {.keys = enter, .hold = confirming},
    {.keys = "4", .hold = starting},  // Years Modeming
    {.keys = enter, .hold = confirming},
    {.keys = "assembler, pascal", .hold = starting},  // What Language Do You Use
    {.keys = enter, .hold = confirming},
    {.keys = "lone wolf of the cellar", .hold = starting},  // User References 1-3
    {.keys = enter, .hold = confirming},
    {.keys = "mira holtz", .hold = starting},
    {.keys = enter, .hold = confirming},
    {.keys = enter, .hold = confirming},
    {.keys = "The Cellar (555)013-3841", .hold = starting},  // Board References 1-3
    {.keys = enter, .hold = confirming},
    {.keys = "Dune Sea (555)017-2290", .hold = starting},
    {.keys = enter, .hold = confirming},
    {.keys = enter, .hold = confirming},
    {.keys = "I write fast vector ", .hold = starting},           // Why Should You Be In QuArN 1-3
    {.keys = "routines", .hold = 110ms, .snapshot = "form.png"},  // the picture: typing, mid-sentence
    {.keys = " and want a group to release them with.", .hold = 110ms},
    {.keys = enter, .hold = confirming},
    {.keys = enter, .hold = confirming},
    {.keys = enter, .hold = confirming},
    {.keys = "q", .hold = looking},  // back in the menu: quit
};
}  // namespace

std::span<const key_step> screenshot_script() { return script; }
