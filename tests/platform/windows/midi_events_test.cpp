// The MIDI file's timeline for the Windows player: tracks merged in time,
// ticks through the tempo changes, running status, and what is no song.
#include <gtest/gtest.h>

#include "platform/windows/midi_events.h"
#include "support/midi_writer.h"

namespace {
midi_timeline timeline_of(const std::vector<std::uint8_t>& song) {
    midi_timeline timeline;
    EXPECT_TRUE(midi_timeline_of(song.data(), song.size(), timeline));
    return timeline;
}

bool is_song(const std::vector<std::uint8_t>& bytes) {
    midi_timeline timeline;
    return midi_timeline_of(bytes.data(), bytes.size(), timeline);
}

TEST(midi_timeline, merges_the_tracks_and_times_them_through_the_tempo_changes) {
    // 480 ticks a quarter note: 0.5 s a quarter until tick 960, then 1 s.
    const std::vector<timed_bytes> tempo = {
        {0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}, {960, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}, {0, end_of_track}};
    const std::vector<timed_bytes> notes = {{0, {0x90, 60, 100}},
                                            {480, {60, 0}},  // running status
                                            {960, {0xC1, 5}},
                                            {0, {0x91, 64, 90}},
                                            {480, end_of_track}};
    const midi_timeline timeline = timeline_of(midi_file({tempo, notes}, 480));
    ASSERT_EQ(timeline.messages.size(), 4u);
    EXPECT_EQ(timeline.messages[0].microseconds, 0);
    EXPECT_EQ(timeline.messages[0].message, 0x00643C90u);
    EXPECT_EQ(timeline.messages[1].microseconds, 500'000);
    EXPECT_EQ(timeline.messages[1].message, 0x00003C90u);
    // Tick 1440: 960 ticks at 0.5 s a quarter, then 480 at 1 s.
    EXPECT_EQ(timeline.messages[2].microseconds, 2'000'000);
    EXPECT_EQ(timeline.messages[2].message, 0x000005C1u);  // one data byte
    EXPECT_EQ(timeline.messages[3].message, 0x005A4091u);
    EXPECT_EQ(timeline.length_microseconds, 3'000'000);  // tick 1920
}

TEST(midi_timeline, refuses_what_is_no_song) {
    EXPECT_FALSE(is_song({'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'}));
    std::vector<std::uint8_t> cut = midi_file({{{0, {0x90, 60, 100}}, {96, {0x80, 60, 0}}, {0, end_of_track}}});
    EXPECT_TRUE(is_song(cut));
    cut.resize(cut.size() - 5);
    EXPECT_FALSE(is_song(cut));
    EXPECT_FALSE(is_song(midi_file({{{0, {60, 100}}, {0, end_of_track}}})));  // data before any status
    EXPECT_FALSE(is_song(header_chunk(1, 1, 480)));                           // no track
}

TEST(midi_gain, scales_note_on_velocities_only) {
    EXPECT_EQ(midi_message_with_gain(0x00643C90u, 1.0), 0x00643C90u);
    EXPECT_EQ(midi_message_with_gain(0x00323C90u, 2.0), 0x00643C90u);
    EXPECT_EQ(midi_message_with_gain(0x00643C90u, 5.0), 0x007F3C90u);  // at most 127
    EXPECT_EQ(midi_message_with_gain(0x00013C90u, 0.1), 0x00013C90u);  // a note on stays one
    EXPECT_EQ(midi_message_with_gain(0x00003C90u, 2.0), 0x00003C90u);  // velocity 0 ends a note
    EXPECT_EQ(midi_message_with_gain(0x00647BB0u, 2.0), 0x00647BB0u);  // a controller is as it was
}
}  // namespace
