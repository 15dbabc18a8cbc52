/*
 * Checks the MIDI writer byte by byte and the composed song by its musical rules. The writer tests
 * feed put_quantity and write_midi_file small hand-made input and compare the result with bytes
 * worked out by hand. The song tests each call compose_song for a fresh song, then either write it
 * out and let song_last_tick read it back, or walk its tracks and section marks directly. They
 * look at notes started and ended, the lead's pitches and the joins between sections.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <tuple>

#include "support/midi_writer.h"
#include "music/midi_file_check.h"
#include "song_score.h"

namespace {
struct quantity_case {
    std::uint32_t value;
    std::vector<std::uint8_t> bytes;
};
// Seven bits a group, highest group first, with the top bit set on every byte but the last: 0x4000
// splits into 1, 0, 0 and so gives 81 80 00.
const quantity_case quantity_cases[] = {
    {0, {0x00}},                             // the smallest
    {0x7F, {0x7F}},                          // the most one group holds
    {0x80, {0x81, 0x00}},                    // the first of two groups
    {0x3FFF, {0xFF, 0x7F}},                  // the most two groups hold
    {0x4000, {0x81, 0x80, 0x00}},            // the first of three
    {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},  // the most four groups hold
};

TEST(midi_writer, writes_variable_length_quantities_in_groups_of_seven_bits) {
    for (const quantity_case& c : quantity_cases) {
        std::vector<std::uint8_t> out;
        put_quantity(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
}

TEST(midi_writer, refuses_a_time_beyond_four_groups_instead_of_cutting_it) {
    std::vector<std::uint8_t> out;
    EXPECT_THROW(put_quantity(out, largest_quantity + 1), std::range_error);
    midi_track track{"T", {{0, 2, {0x90, 60, 100}}, {480, 0, {0x90, 60, 0}}}};
    // The wait before the end mark counts from the last event, at tick 480, so it is exactly
    // largest_quantity here and one more on the next line.
    EXPECT_NO_THROW(write_midi_file(480, {track}, 480 + largest_quantity));  // the longest last wait
    EXPECT_THROW(write_midi_file(480, {track}, 480 + largest_quantity + 1), std::range_error);
    EXPECT_THROW(write_midi_file(480, {track}, 240), std::range_error);  // an event after the end
}

TEST(midi_writer, shares_the_status_byte_of_repeated_channel_messages) {
    midi_track track{
        "T",
        {{0, 2, {0x90, 60, 100}}, {480, 0, {0x90, 60, 0}}, {480, 1, {0xFF, 0x06, 1, 'x'}}, {480, 2, {0x90, 62, 100}}}};
    const std::vector<std::uint8_t> file = write_midi_file(480, {track}, 960);
    // 480 ticks are 3 * 128 + 96, hence the two bytes 83 60.
    const std::vector<std::uint8_t> body = {
        0x00, 0xFF, 0x03, 1,    'T',   // the track's name
        0x00, 0x90, 60,   100,         // a note starts
        0x83, 0x60, 60,   0,           // 480 ticks on it ends, with no status byte
        0x00, 0xFF, 0x06, 1,    'x',   // a meta event ends running status
        0x00, 0x90, 62,   100,         // so the next note has its status again
        0x83, 0x60, 0xFF, 0x2F, 0x00,  // the end of the track at tick 960
    };
    // 14 bytes of file header, then 8 for the track's tag and length, so the body starts at byte
    // 22.
    ASSERT_EQ(file.size(), 14 + 8 + body.size());
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 22, file.end()), body);
    EXPECT_EQ(song_last_tick(file.data(), file.size()), 960);
}

TEST(song_score, the_song_passes_the_programs_check_and_lasts_two_and_a_half_to_three_minutes) {
    composed_song song = compose_song();
    const std::uint32_t end_tick = song.end_tick;
    const std::vector<std::uint8_t> file = write_midi_file(ticks_per_quarter, std::move(song.tracks), end_tick);
    EXPECT_EQ(song_last_tick(file.data(), file.size()), static_cast<int>(end_tick));
    // At 468750 microseconds a quarter a 4/4 bar lasts 1.875 s, so the limits are 80 and 96 bars;
    // the sections' 84 bars and the one-bar tail make 85, or 159.4 s.
    EXPECT_GE(seconds_at(end_tick), 150.0);
    EXPECT_LE(seconds_at(end_tick), 180.0);
    EXPECT_LT(file.size(), 64u * 1024);
}

TEST(song_score, every_note_ends_on_its_channel_and_key_before_the_song_ends) {
    const composed_song song = compose_song();
    for (const midi_track& track : song.tracks) {
        std::map<std::pair<int, int>, int> sounding;  // channel and key: notes started and not ended
        // The score appends each note's end right after its start, so the events are not in time
        // order. Sorting by tick, then order, puts an end before a start at the same tick; without
        // that, drum strokes on neighbouring steps, which touch, would count as two sounding
        // notes.
        std::vector<midi_event> events = track.events;
        std::stable_sort(events.begin(), events.end(), [](const midi_event& a, const midi_event& b) {
            return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
        });
        for (const midi_event& e : events) {
            if ((e.bytes[0] & 0xF0) != 0x90) continue;
            const std::pair<int, int> note{e.bytes[0] & 0x0F, e.bytes[1]};
            sounding[note] += e.bytes[2] != 0 ? 1 : -1;
            EXPECT_GE(sounding[note], 0) << track.name << " ends a note it has not started at tick " << e.tick;
            EXPECT_LE(sounding[note], 1) << track.name << " starts a sounding note again at tick " << e.tick;
            EXPECT_LE(e.tick, song.end_tick);
        }
        for (const auto& [note, count] : sounding) EXPECT_EQ(count, 0) << track.name << " key " << note.second;
    }
}

// The lead's notes of a section, as pitches in order.
std::vector<int> lead_pitches(const composed_song& song, const char* name) {
    const section_mark* mark = nullptr;
    for (const section_mark& s : song.sections)
        if (s.name == name) mark = &s;
    EXPECT_NE(mark, nullptr) << name;
    std::vector<int> pitches;
    // EXPECT_NE records the failure but does not leave the function, so the null mark has to be
    // caught here.
    if (mark == nullptr) return pitches;
    // Track 0 is the tempo track and track 1 the lead. The range leaves out end_tick, so a note on
    // the boundary belongs to the next section alone.
    for (const midi_event& e : song.tracks[1].events)
        if (e.tick >= mark->start_tick && e.tick < mark->end_tick && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0)
            pitches.push_back(e.bytes[1]);
    return pitches;
}

TEST(song_score, the_last_chorus_is_the_first_a_tone_higher) {
    const composed_song song = compose_song();
    ASSERT_EQ(song.tracks[1].name, "Lead");
    const std::vector<int> first = lead_pitches(song, "chorus");
    std::vector<int> last = lead_pitches(song, "last-chorus");
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), last.size());
    // The last chorus is transposed by two semitones: its first note is 83 where the first chorus
    // has 81.
    for (int& pitch : last) pitch -= 2;
    EXPECT_EQ(first, last);
}

TEST(song_score, the_sections_follow_one_another_to_the_end) {
    const composed_song song = compose_song();
    ASSERT_FALSE(song.sections.empty());
    EXPECT_EQ(song.sections.front().start_tick, 0u);
    for (std::size_t i = 1; i < song.sections.size(); ++i)
        EXPECT_EQ(song.sections[i].start_tick, song.sections[i - 1].end_tick) << song.sections[i].name;
    // Not equal, because the song's end includes the silent tail after the last section.
    EXPECT_LE(song.sections.back().end_tick, song.end_tick);
}
}  // namespace
