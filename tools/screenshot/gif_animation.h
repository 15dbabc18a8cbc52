// The animated GIF: the frames the program showed, each for as long as it
// stood on the screen.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/vga/vga_font.h"

using centiseconds = std::chrono::duration<long, std::centi>;

// A frame and how long it stood on the screen.
struct shown_frame {
    screen_frame frame;
    std::chrono::milliseconds shown;
};

struct gif_frame {
    screen_frame frame;
    centiseconds delay;
};

// Viewers stretch GIF delays below two hundredths of a second to a tenth, so
// shorter frames are joined with the ones after them.
constexpr std::chrono::milliseconds shortest_gif_frame{20};

// Joins consecutive frames that show the same picture, joins frames shorter
// than shortest_gif_frame with the next ones (the group shows its last
// frame), and rounds the delays so that their sum keeps the timeline's length.
std::vector<gif_frame> gif_frames_of(const std::vector<shown_frame>& timeline);

// An endlessly repeating GIF of the frames. False, with the reason in error,
// when the file cannot be written.
bool write_gif(const std::string& path, const std::vector<gif_frame>& frames, const vga_font& font, std::string& error);

bool same_picture(const screen_frame& a, const screen_frame& b);
