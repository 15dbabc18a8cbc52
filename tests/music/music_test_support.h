// What the music tests share: the messages printed on the in-memory console,
// a fresh directory with the environment under the test's control, songs
// built byte by byte, and checks run as an unprivileged user.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/midi_writer.h"
#include "music/midi_driver.h"
#include "music/music_player.h"
#include "music/substitute_driver.h"
#include "platform/system/environment.h"
#include "screen/text_console.h"
#include "support/memory_console.h"
#include "support/scratch_directory.h"
#include "support/unprivileged_user.h"

// What the menus do while a song plays in the music tests (nothing when
// empty; the answer is 0 then), and the step play_song is handed for them.
inline std::function<int()> menus_while_playing;
inline int run_menus_while_playing() { return menus_while_playing ? menus_while_playing() : 0; }

// Everything printed since the console was attached, as text: rows end with
// "\n" unless the text ran on past column 80; blanks at the ends of rows and
// empty rows at the end are left out. A message that fits on the screen reads
// back as it was printed, less its final newline.
inline std::string printed_text() {
    std::string text;
    for (int row = 1; row <= screen_rows; ++row) {
        std::string line = row_text(console.frame, row);
        const bool full = line.back() != ' ';
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        if (!full) text += '\n';
    }
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

inline std::string without_final_newline(std::string message) {
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return message;
}

// A test in a fresh working directory, with only the given environment
// variables, a fresh console, and our own driver behind the operations.
struct music_fixture {
    explicit music_fixture(const std::map<std::string, std::string>& variables = {}) {
        environment_override(variables);
        reset_music_state();
    }
    ~music_fixture() {
        // Leave our driver stopped and terminated for whatever runs next.
        reset_music_state();
        menus_while_playing = nullptr;
        environment_use_process();
    }
    void write(const std::string& path, const std::string& bytes) const {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        directory.write_file(path, bytes);
    }
    // Lets an unprivileged user walk into the directory.
    void open_to_everyone() const { chmod(directory.path().c_str(), 0755); }

    scratch_directory directory{scratch_use::working_directory};
    memory_console screen;
};

// Runs the check in a child process as the unprivileged user, where
// permission bits stop reading; true when the check passed there.
inline bool passes_as_nobody(const std::function<bool()>& check) {
    return in_child_process(true, [&] { return std::string(check() ? "passed" : "failed"); }) == "passed";
}

// A square-wave tune at 120 beats a minute (480 ticks a quarter): four notes
// of 144 ticks, 0.6 s in all; its last event is at tick 576.
inline std::vector<std::uint8_t> short_song() {
    std::vector<timed_bytes> track = {
        {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},  // 500,000 microseconds a quarter
        {0, {0xC0, 80}},                            // Lead 1 (square)
    };
    const std::uint8_t keys[] = {69, 72, 76, 81};
    for (const std::uint8_t key : keys) {
        track.push_back({0, {0x90, key, 110}});
        track.push_back({144, {0x80, key, 0}});
    }
    track.push_back({0, end_of_track});
    return midi_file({track});
}
constexpr int short_song_last_tick = 576;
constexpr std::chrono::milliseconds short_song_length{600};

inline std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
