#include "screenshot_script.h"

#include <chrono>
#include <string_view>

using namespace std::chrono_literals;
using namespace std::string_view_literals;

namespace {
// How long the screen stands before a key: a look at a new screen, a brisk
// typist's characters, a field confirmed.
constexpr auto looking = 1800ms;
constexpr auto choosing = 700ms;
constexpr auto typing = 110ms;
constexpr auto confirming = 400ms;

constexpr std::string_view down_arrow = "\0\x50"sv;  // extended key: 0, then scan code 80
constexpr std::string_view enter = "\r";

// The fields of the coder's form, in their order, with what is typed into
// them; the name fields capitalise the starts of words.
constexpr key_step script[] = {
    {" ", looking, "title-screen.png"},
    {down_arrow, 1000ms},
    {down_arrow, choosing},
    {enter, 1200ms, "role-menu.png"},
    {"night owl", 900ms},                      // Handle
    {enter, confirming},
    {"ada lindqvist", typing},                 // Real Name
    {enter, confirming},
    {"12 harbour lane", typing},               // Address
    {enter, confirming},
    {"port elliot", typing, nullptr, true},    // Line 2
    {enter, confirming},
    {enter, confirming},                       // Line 3
    {"5550142377", typing},                    // Voice Number
    {enter, confirming},
    {"5550199001", typing},                    // Data  Number
    {enter, confirming},
    {"031476", typing},                        // Birthday
    {enter, confirming},
    {"f", typing},                             // Sex
    {enter, confirming},
    {"14400", typing},                         // Modem Speed
    {enter, confirming},
    {"4", typing},                             // Years Modeming
    {enter, confirming},
    {"assembler, pascal", typing},             // What Language Do You Use
    {enter, confirming},
    {"lone wolf of the cellar", typing},       // User References 1-3
    {enter, confirming},
    {"mira holtz", typing},
    {enter, confirming},
    {enter, confirming},
    {"The Cellar (555)013-3841", typing},      // Board References 1-3
    {enter, confirming},
    {"Dune Sea (555)017-2290", typing},
    {enter, confirming},
    {enter, confirming},
    {"I write fast vector ", typing},          // Why Should You Be In QuArN 1-3
    {"routines", typing, "form.png"},          // the picture: typing, mid-sentence
    {" and want a group to release them with.", typing},
    {enter, confirming},
    {enter, confirming},
    {enter, confirming},
    {"q", looking},                            // back in the menu: quit
};
}  // namespace

std::span<const key_step> screenshot_script() { return script; }
