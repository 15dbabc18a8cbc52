// The page's entry: the program on the page's console. The page calls it
// again for each run; when the program ends, the page shows its closing
// screen with a way to start again.
#include <emscripten.h>

#include <unistd.h>

#include <cstring>

#include "flow/program_run.h"
#include "flow/program_settings.h"
#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/pc_codes/scan_codes.h"
#include "platform/web/web_console.h"
#include "platform/web/web_key_map.h"
#include "screen/text_console.h"

// The VGA font, generated at build time from the system's console font.
extern const vga_font web_vga_font;

namespace {
EM_JS(void, page_program_ended, (int status), { Module.page.program_ended(status); });
EM_JS(int, page_music_wanted, (), { return Module.page.music_wanted() ? 1 : 0; });

// Where the song, the driver description and the application files are.
constexpr char working_directory[] = "/quarn";

// Where the page's key handler puts a key press's KeyboardEvent.key and
// KeyboardEvent.code, each as UTF-8 with a terminating zero.
constexpr std::size_t key_text_size = 64;
char key_text[2][key_text_size];

web_display* display;
web_keys keys;

// Whether the page's music switch is on; the program looks at it each time
// the title screen has been passed.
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

// Called from the page's event handlers while the program waits, so none of
// these may wait itself.
extern "C" {
// Where the page puts a key press's KeyboardEvent.key (0) and .code (1),
// each at most web_key_text_size() bytes with its terminating zero.
EMSCRIPTEN_KEEPALIVE char* web_key_text(int which) { return key_text[which != 0 ? 1 : 0]; }
EMSCRIPTEN_KEEPALIVE int web_key_text_size() { return static_cast<int>(key_text_size); }

// The codes of the key press in key_text, not queued: the count in bits 16
// and up, the first code in bits 0-7, the second in bits 8-15.
EMSCRIPTEN_KEEPALIVE int web_key_codes(int shift, int alt, int ctrl, int meta) {
    const key_press_codes codes = codes_of_key_text(shift, alt, ctrl, meta);
    return codes.count << 16 | codes.codes[1] << 8 | codes.codes[0];
}

// Queues the codes of the key press in key_text for the program; how many
// (none: the program has no code for the key, and the page leaves it to the
// browser). Codes that find the queue full are dropped but still counted:
// the key was the program's.
EMSCRIPTEN_KEEPALIVE int web_key_press(int shift, int alt, int ctrl, int meta) {
    const key_press_codes codes = codes_of_key_text(shift, alt, ctrl, meta);
    keys.push(codes.codes, codes.count);
    return codes.count;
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

// Where the cursor is: its column in bits 0-7 and row in bits 8-15, and bit
// 16 when it is shown.
EMSCRIPTEN_KEEPALIVE int web_screen_cursor() {
    const screen_frame& frame = display->shown();
    return (frame.cursor_visible ? 1 << 16 : 0) | frame.cursor_row << 8 | frame.cursor_column;
}

// Music is switched on or off for the next time the program looks for it
// (at the title screen).
EMSCRIPTEN_KEEPALIVE void web_set_music(int on) { music_on = on != 0; }
}

int main() {
    if (chdir(working_directory) != 0) return 1;
    web_set_music(page_music_wanted());
    program_settings settings;
    // The page's synthesizer stands in for a card with the usual settings.
    settings.sound_card = []() -> std::optional<std::string> {
        if (!music_on) return std::nullopt;
        return "A220 I5 D1 T4";
    };
    static web_display vga_display(web_vga_font);
    static web_pause_clock clock;
    display = &vga_display;
    console_attach(vga_display, keys, clock);
    const int status = run_program(settings);
    console_present();
    page_program_ended(status & 0xFF);
    return status & 0xFF;
}
