// What drawing costs on a terminal: the bytes sent per animation step and for
// the title picture, the processor time per step, and the wall time of the
// closing screen against its 606 pauses of 10 ms. The program's own drawing
// runs against a display that renders each frame as the terminal layer does
// (into a buffer, not a terminal) and the real monotonic clock.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "flow/program_run.h"
#include "flow/quit_path.h"
#include "platform/system/monotonic_clock.h"
#include "platform/terminal/terminal_render.h"
#include "screen/screen_images.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

namespace {
using clock_type = std::chrono::steady_clock;

class rendering_display : public console_display {
public:
    explicit rendering_display(colour_mode mode) { options.colours = mode; }
    void present(const screen_frame& frame) override {
        bytes.clear();
        render_frame(picture, frame, options, bytes);
        if (!bytes.empty()) frame_sizes.push_back(bytes.size());
    }
    void ring_bell() override {}

    terminal_picture picture;
    render_options options;
    std::string bytes;
    std::vector<std::size_t> frame_sizes;
};

class no_keys : public key_source {
public:
    std::uint8_t next_key_code() override { return 'q'; }
};

class no_pause : public pause_clock {
public:
    void pause(std::chrono::milliseconds) override {}
};

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void title_frame(colour_mode mode, const char* name) {
    rendering_display display(mode);
    no_keys keys;
    no_pause clock;
    console_attach(display, keys, clock);
    clear_screen();
    draw_screen_image(title_image, title_image_cells);
    console_present();
    std::printf("title picture frame, %s: %zu bytes\n", name, display.frame_sizes.back());
}

void reveal_steps(colour_mode mode, const char* name) {
    rendering_display display(mode);
    no_keys keys;
    no_pause clock;
    console_attach(display, keys, clock);
    clear_screen();
    console_present();
    display.frame_sizes.clear();
    const std::string rule(79, '\xC4');
    glow_text(cyan_glow, 1, 1, rule.c_str(), 4);
    const std::size_t largest = *std::max_element(display.frame_sizes.begin(), display.frame_sizes.end());
    std::size_t total = 0;
    for (std::size_t size : display.frame_sizes) total += size;
    std::printf("reveal step of two cells, %s: largest %zu bytes, mean %.1f bytes over %zu steps\n", name,
                largest, static_cast<double>(total) / display.frame_sizes.size(), display.frame_sizes.size());
}

void closing_screen_timing() {
    rendering_display display(colour_mode::truecolor);
    no_keys keys;
    monotonic_pause_clock clock;
    console_attach(display, keys, clock);
    const double cpu_before = cpu_seconds();
    const auto start = clock_type::now();
    try {
        closing_screen();
    } catch (const program_end&) {
    }
    const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
    const double cpu = cpu_seconds() - cpu_before;
    std::size_t total = 0;
    for (std::size_t size : display.frame_sizes) total += size;
    std::printf("closing screen: %.3f s wall against 6.060 s of pauses (%+.2f%%), %zu bytes in %zu frames\n",
                wall, (wall / 6.06 - 1) * 100, total, display.frame_sizes.size());
    std::printf("closing screen: %.1f ms processor time, %.2f%% of one core; %.1f us per step\n", cpu * 1e3,
                cpu / wall * 100, cpu * 1e6 / 606);
}
}  // namespace

int main() {
    title_frame(colour_mode::ansi16, "16 colours");
    title_frame(colour_mode::truecolor, "truecolor");
    reveal_steps(colour_mode::ansi16, "16 colours");
    reveal_steps(colour_mode::truecolor, "truecolor");
    closing_screen_timing();
    return 0;
}
