// The page's entry: the program on the page's console. The page calls it
// again for each run; when the program ends, the page shows its closing
// screen with a way to start again.
#include <emscripten.h>

#include <unistd.h>

#include <cstdlib>

#include "flow/program_run.h"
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
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE char* web_key_text(int which) { return key_text[which != 0 ? 1 : 0]; }

// The codes of the key press in key_text: the count in bits 16 and up, the
// first code in bits 0-7, the second in bits 8-15. Called from the page's
// key handler while the program waits, so it must not wait itself.
EMSCRIPTEN_KEEPALIVE int web_key_codes(int modifiers) {
    key_text[0][key_text_size - 1] = key_text[1][key_text_size - 1] = '\0';
    const key_press_codes codes = key_codes_of({key_text[0], key_text[1], static_cast<unsigned>(modifiers)});
    return codes.count << 16 | codes.codes[1] << 8 | codes.codes[0];
}

// Music is switched on or off for the next time the program looks for it
// (at the title screen): the program plays only when "BLASTER" is set.
EMSCRIPTEN_KEEPALIVE void web_set_music(int on) {
    if (on != 0)
        setenv("BLASTER", "A220 I5 D1 T4", 1);
    else
        unsetenv("BLASTER");
}
}

int main() {
    if (chdir(working_directory) != 0) return 1;
    web_set_music(page_music_wanted());
    static web_display display(web_vga_font);
    static web_keys keys;
    static web_pause_clock clock;
    console_attach(display, keys, clock);
    const int status = run_program();
    console_present();
    page_program_ended(status & 0xFF);
    return status & 0xFF;
}
