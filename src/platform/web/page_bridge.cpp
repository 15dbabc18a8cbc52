#include "platform/web/page_bridge.h"

#include <emscripten.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/pc_codes/scan_codes.h"
#include "platform/web/web_console.h"
#include "platform/web/web_key_map.h"

// ---- the program to the page ------------------------------------------------

namespace {
EM_JS(void, js_show_pixels, (const std::uint8_t* rgba, int x, int y, int width, int height),
      { Module.page.show_pixels(HEAPU8, rgba, x, y, width, height); });
EM_JS(void, js_ring_bell, (), { Module.page.ring_bell(); });
EM_JS(void, js_frame_drawn, (double milliseconds), { Module.page.frame_drawn(milliseconds); });
EM_ASYNC_JS(void, js_wait_for_key, (int pending, bool first), { await Module.page.wait_for_key(pending, first); });
EM_JS(void, js_pause_ended, (int duration_ms, double late_ms), { Module.page.pause_ended(duration_ms, late_ms); });
EM_JS(int, js_music_wanted, (), { return Module.page.music_wanted() ? 1 : 0; });
EM_JS(void, js_program_ended, (int status), { Module.page.program_ended(status); });
EM_ASYNC_JS(int, js_load_sound_font, (const char* path),
            { return await Module.page.music_call("load_sound_font", UTF8ToString(path)) ? 1 : 0; });
EM_ASYNC_JS(int, js_choose_output, (const char* kind),
            { return await Module.page.music_call("choose_output", UTF8ToString(kind)) ? 1 : 0; });
// The body is JavaScript, whose arrow (=>) clang-format would split.
// clang-format off
EM_ASYNC_JS(int, js_play, (const std::uint8_t* song, int length, int last_tick, std::uint16_t* status), {
    const bytes = HEAPU8.slice(song, song + length);
    return await Module.page.music_call("play", bytes, last_tick, () => { HEAPU16[status >> 1] = 0; }) ? 1 : 0;
});
// clang-format on
EM_ASYNC_JS(void, js_set_gain, (double gain), { await Module.page.music_call("set_gain", gain); });
EM_ASYNC_JS(void, js_stop, (), { await Module.page.music_call("stop"); });
}  // namespace

void page_show_pixels(const std::uint8_t* rgba, int x, int y, int width, int height) {
    js_show_pixels(rgba, x, y, width, height);
}
void page_ring_bell() { js_ring_bell(); }
void page_frame_drawn(double milliseconds) { js_frame_drawn(milliseconds); }
void page_wait_for_key(int pending, bool first) { js_wait_for_key(pending, first); }
void page_pause_ended(int duration_ms, double late_ms) { js_pause_ended(duration_ms, late_ms); }
bool page_music_wanted() { return js_music_wanted() != 0; }
void page_program_ended(int status) { js_program_ended(status); }
bool page_load_sound_font(const char* path) { return js_load_sound_font(path) != 0; }
bool page_choose_output(const char* kind) { return js_choose_output(kind) != 0; }
bool page_play(const std::uint8_t* song, int length, int last_tick, std::uint16_t* status) {
    return js_play(song, length, last_tick, status) != 0;
}
void page_set_gain(double gain) { js_set_gain(gain); }
void page_stop() { js_stop(); }

// ---- the page to the program ------------------------------------------------

namespace {
// Where the page's key handler puts a key press's KeyboardEvent.key and
// KeyboardEvent.code, each as UTF-8 with a terminating zero.
constexpr std::size_t key_text_size = 64;
char key_text[2][key_text_size];
// The codes of the last key press looked at, for web_key_code.
key_press_codes last_codes{};

web_display* display = nullptr;
web_keys* keys = nullptr;
bool music_on = false;

// The screen as text for the page's mirror: each row's 80 cells as UTF-8
// characters (code 0 as a blank) and a line feed; each cell's colour.
constexpr std::size_t longest_glyph = 3;
char screen_text[screen_rows * (screen_columns * longest_glyph + 1) + 1];
std::uint8_t screen_colours[screen_rows][screen_columns];

key_press_codes codes_of_key_text(int shift, int alt, int ctrl, int meta) {
    key_text[0][key_text_size - 1] = key_text[1][key_text_size - 1] = '\0';
    const unsigned modifiers = (shift != 0 ? key_shift : 0) | (alt != 0 ? key_alt : 0) | (ctrl != 0 ? key_ctrl : 0) |
                               (meta != 0 ? key_meta : 0);
    return key_codes_of({key_text[0], key_text[1], modifiers});
}
}  // namespace

void page_bridge_attach(web_display& shown, web_keys& queue, bool music_switched_on) {
    display = &shown;
    keys = &queue;
    music_on = music_switched_on;
}

bool page_music_switched_on() { return music_on; }

// Called from the page's event handlers while the program waits, so none of
// these may wait itself.
extern "C" {
// Where the page puts a key press's KeyboardEvent.key (0) and .code (1),
// each at most web_key_text_size() bytes with its terminating zero.
EMSCRIPTEN_KEEPALIVE char* web_key_text(int which) { return key_text[which != 0 ? 1 : 0]; }
EMSCRIPTEN_KEEPALIVE int web_key_text_size() { return static_cast<int>(key_text_size); }

// How many codes (0, 1 or 2) the key press in key_text gives, not queued;
// the codes themselves from web_key_code.
EMSCRIPTEN_KEEPALIVE int web_key_codes(int shift, int alt, int ctrl, int meta) {
    last_codes = codes_of_key_text(shift, alt, ctrl, meta);
    return last_codes.count;
}

// The last key press's first (0) or second (1) code, as web_key_codes or
// web_key_press found them.
EMSCRIPTEN_KEEPALIVE int web_key_code(int which) {
    return which >= 0 && which < last_codes.count ? last_codes.codes[which] : 0;
}

// Queues the codes of the key press in key_text for the program; how many
// (none: the program has no code for the key, and the page leaves it to the
// browser). Codes that find the queue full are dropped but still counted:
// the key was the program's.
EMSCRIPTEN_KEEPALIVE int web_key_press(int shift, int alt, int ctrl, int meta) {
    last_codes = codes_of_key_text(shift, alt, ctrl, meta);
    if (keys != nullptr) keys->push(last_codes.codes, last_codes.count);
    return last_codes.count;
}

// The screen as shown, as text (see screen_text).
EMSCRIPTEN_KEEPALIVE const char* web_screen_text() {
    char* at = screen_text;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const screen_cell cell = display->shown().cells[row][column];
            const std::string_view glyph = cp437_utf8(cell.code);
            std::memcpy(at, glyph.data(), glyph.size());
            at += glyph.size();
            screen_colours[row][column] = cell.attribute & 0x0F;
        }
        *at++ = '\n';
    }
    *at = '\0';
    return screen_text;
}

// Each cell's foreground colour, row by row, as of the last web_screen_text.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_screen_colours() { return &screen_colours[0][0]; }

// Where the cursor is (column and row from 1) and whether it is shown.
EMSCRIPTEN_KEEPALIVE int web_screen_cursor_column() { return display->shown().cursor_column; }
EMSCRIPTEN_KEEPALIVE int web_screen_cursor_row() { return display->shown().cursor_row; }
EMSCRIPTEN_KEEPALIVE int web_screen_cursor_shown() { return display->shown().cursor_visible ? 1 : 0; }

// Music is switched on or off for the next time the program looks for it
// (at the title screen).
EMSCRIPTEN_KEEPALIVE void web_set_music(int on) { music_on = on != 0; }
}
