// quarn-screenshot: runs the program on its key script and writes the
// pictures of the README: PNG images of chosen moments and an animated GIF.
//
//   quarn-screenshot [--font FILE] [--output DIRECTORY]
//
// The font is the system's VGA console font; the default is the 8 x 16 font
// of Debian's console-data package, which has all 256 code-page-437 glyphs.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "font_file.h"
#include "gif_animation.h"
#include "png_writer.h"
#include "screenshot_script.h"
#include "session_recorder.h"
#include "platform/vga/vga_render.h"

namespace {
constexpr const char default_font[] = "/usr/share/consolefonts/default8x16.psf.gz";

struct options {
    std::string font = default_font;
    std::filesystem::path output = ".";
};

bool read_options(int argc, char** argv, options& chosen) {
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--font") == 0 && has_value) {
            chosen.font = argv[++i];
        } else if (std::strcmp(argv[i], "--output") == 0 && has_value) {
            chosen.output = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--font FILE] [--output DIRECTORY]\n", argv[0]);
            return false;
        }
    }
    // The session runs in a directory of its own: output paths must not
    // depend on the working directory.
    chosen.output = std::filesystem::absolute(chosen.output);
    return true;
}

bool write_picture(const std::filesystem::path& path, const screen_frame& frame, const vga_font& font) {
    indexed_image image;
    render_vga_frame(frame, font, image);
    std::string error;
    if (!write_png(path.string(), image, error)) {
        std::fprintf(stderr, "quarn-screenshot: %s\n", error.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

bool write_animation(const std::filesystem::path& path, const session_record& record, const vga_font& font) {
    const std::vector<shown_frame> shown(record.timeline.begin(),
                                         record.timeline.begin() + static_cast<long>(record.animation_length));
    const std::vector<gif_frame> frames = gif_frames_of(shown);
    std::string error;
    if (!write_gif(path.string(), frames, font, error)) {
        std::fprintf(stderr, "quarn-screenshot: %s\n", error.c_str());
        return false;
    }
    std::printf("%s (%zu frames)\n", path.c_str(), frames.size());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    options chosen;
    if (!read_options(argc, argv, chosen)) return 2;
    vga_font font;
    std::string error;
    if (!load_vga_font(chosen.font, font, error)) {
        std::fprintf(stderr, "quarn-screenshot: %s\n", error.c_str());
        return 1;
    }
    session_record record;
    if (!record_session(screenshot_script(), record, error)) {
        std::fprintf(stderr, "quarn-screenshot: %s\n", error.c_str());
        return 1;
    }
    if (record.exit_status != 0) {
        std::fprintf(stderr, "quarn-screenshot: the program ended with status %d\n", record.exit_status);
        return 1;
    }
    bool written = true;
    for (const screen_snapshot& snapshot : record.snapshots)
        written = write_picture(chosen.output / snapshot.name, snapshot.frame, font) && written;
    written = write_picture(chosen.output / closing_snapshot, record.final_frame, font) && written;
    written = write_animation(chosen.output / animation_file, record, font) && written;
    return written ? 0 : 1;
}
