// The synthesizer's operations on Windows, through the silent output (wine
// has no MIDI synthesizer): a song started keeps its real time and ends by
// itself, a stop ends it at once, and the outputs Windows has not are
// refused in the user's terms.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/audio/synth_player.h"
#include "support/midi_writer.h"

namespace {
using namespace std::chrono_literals;

// One note of a quarter at 120 beats a minute: half a second.
std::vector<std::uint8_t> half_second_song() {
    return midi_file({{{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}, {0, end_of_track}}}, 480);
}

bool ends_within(const std::atomic<std::uint16_t>& status, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (status.load() != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(windows_midi_player, a_song_keeps_its_real_time_and_ends_by_itself) {
    ASSERT_TRUE(synth_choose_output(synth_output_kind::silent, ""));
    const std::vector<std::uint8_t> song = half_second_song();
    std::atomic<std::uint16_t> status{0};
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(synth_play(song.data(), song.size(), 480, 500'000, &status));
    EXPECT_NE(status.load(), 0);
    ASSERT_TRUE(ends_within(status, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 490ms);
    synth_stop();
}

TEST(windows_midi_player, a_stop_ends_the_song_at_once_and_another_starts_from_the_beginning) {
    ASSERT_TRUE(synth_choose_output(synth_output_kind::silent, ""));
    const std::vector<std::uint8_t> song = half_second_song();
    std::atomic<std::uint16_t> first{0};
    ASSERT_TRUE(synth_play(song.data(), song.size(), 480, 500'000, &first));
    const auto stopping = std::chrono::steady_clock::now();
    synth_stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 200ms);
    std::atomic<std::uint16_t> second{0};
    ASSERT_TRUE(synth_play(song.data(), song.size(), 480, 500'000, &second));
    EXPECT_NE(second.load(), 0);
    synth_stop();
}

TEST(windows_midi_player, refuses_what_is_no_song_and_the_outputs_windows_has_not) {
    ASSERT_TRUE(synth_choose_output(synth_output_kind::silent, ""));
    const std::uint8_t text[] = "not a song";
    std::atomic<std::uint16_t> status{7};
    EXPECT_FALSE(synth_play(text, sizeof text, 0, 0, &status));
    EXPECT_EQ(status.load(), 0);

    EXPECT_FALSE(synth_choose_output(synth_output_kind::file, "music.wav"));
    const synth_failure_note note = synth_last_failure();
    EXPECT_EQ(note.failure, synth_failure::output_file_unwritable);
    EXPECT_EQ(note.subject, "music.wav");
    EXPECT_EQ(note.reason, "output = file is not available on Windows; set output = audio or output = silent");
}
}  // namespace
