// The page's entry: the program on the page's console. The page calls it
// again for each run; when the program ends, the page shows its closing
// screen with a way to start again.
#include <unistd.h>

#include <optional>
#include <string>

#include "flow/program_run.h"
#include "flow/program_settings.h"
#include "platform/web/page_bridge.h"
#include "platform/web/web_console.h"
#include "screen/text_console.h"

// The VGA font, generated at build time from the system's console font.
extern const vga_font web_vga_font;

namespace {
// Where the song, the driver description and the application files are.
constexpr char working_directory[] = "/quarn";
}  // namespace

int main() {
    if (chdir(working_directory) != 0) return 1;
    static web_display vga_display(web_vga_font);
    static web_keys keys;
    static web_pause_clock clock;
    page_bridge_attach(vga_display, keys, page_music_wanted());
    program_settings settings;
    // The page's synthesizer stands in for a card with the usual settings.
    settings.sound_card = []() -> std::optional<std::string> {
        if (!page_music_switched_on()) return std::nullopt;
        return "A220 I5 D1 T4";
    };
    console_attach(vga_display, keys, clock);
    const int status = run_program(settings);
    console_present();
    page_program_ended(status & 0xFF);
    return status & 0xFF;
}
