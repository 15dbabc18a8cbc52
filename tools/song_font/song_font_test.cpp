// The making of a song's sound font: what a song's notes reach, and the font
// of just that, read back as a whole font.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_subset.h"
#include "support/midi_writer.h"
#include "music/song_font.h"
#include "sound_font_file.h"

namespace {
// Copies at most the length of a record name and leaves the rest zero. A text that fills the whole
// name has no closing zero, which is why name_of stops at the name's size as well as at a zero.
record_name named(const std::string& text) {
    record_name name{};
    std::memcpy(name.data(), text.data(), std::min(text.size(), name.size()));
    return name;
}

std::string name_of(const record_name& name) { return std::string(name.data(), strnlen(name.data(), name.size())); }

// Packs a key or velocity range into one generator amount, the low end in the low byte and the
// high end in the high byte: range(60, 127) is 60 + 127 * 256 = 32572, or 0x7F3C.
constexpr std::uint16_t range(int low, int high) { return static_cast<std::uint16_t>(low | high << 8); }

// A zone as generators (the range ones first, the target last) and how many
// modulators it carries.
struct zone {
    std::vector<generator> generators;
    // Only a count, since the tests need no real modulators: add_zones makes blank ones that carry
    // just their number.
    int modulators = 0;
};

// One description serves both levels. An instrument row in test_font gives 0, 0 for the bank and
// program, and font_of never reads them there.
struct header {
    std::string name;
    std::uint16_t bank = 0, program = 0;  // presets only
    std::vector<zone> zones;
};

struct sample {
    std::string name;
    std::vector<std::int16_t> points;
    // For a stereo half, link is the index of the other half in the same sample list, so it has to
    // change when a smaller font renumbers its samples.
    std::uint16_t link = 0, type = mono_sample;
    std::uint32_t loop_start = 2, loop_end = 6;  // within the sample
};

// Appends zones to a level's tables; each modulator is numbered in its first byte.
void add_zones(const std::vector<zone>& zones, std::vector<zone_bag>& bags, std::vector<generator>& generators,
               std::vector<modulator>& modulators) {
    // The tables are shared by the presets, or instruments, of the font, so a zone's records are
    // found only by where they start. Calls must therefore come in the same order as the headers
    // that own the zones.
    for (const zone& z : zones) {
        // Taken before the zone's own records are added, so the bag holds where they begin; they
        // end where the next bag begins. A zone without modulators gets the same modulator start
        // as the bag after it.
        bags.push_back({static_cast<std::uint16_t>(generators.size()), static_cast<std::uint16_t>(modulators.size())});
        generators.insert(generators.end(), z.generators.begin(), z.generators.end());
        for (int m = 0; m < z.modulators; ++m) {
            modulator mod{};
            // The number is the modulator's index in the full table. It stays in the bytes when a
            // subset moves the record, so a test can tell which modulator it was.
            mod.bytes[0] = static_cast<std::uint8_t>(modulators.size());
            modulators.push_back(mod);
        }
    }
}

// A font of the given presets, instruments and samples; each sample's points
// are followed by the 46 points of its guard, all -1, so that a copy shows
// where it ends.
sound_font_file font_of(const std::vector<header>& presets, const std::vector<header>& instruments,
                        const std::vector<sample>& samples) {
    // At both levels the header's bag index is taken before its zones are added, and each table is
    // closed by a terminal record. That record marks where the last real entry ends, and the
    // reader refuses a table that is empty.
    sound_font_file f;
    // Info bytes are stored as the file has them: the version as two little-endian 16-bit numbers,
    // 2 and 1, and the name padded with zeros to an even length.
    f.info.push_back({{'i', 'f', 'i', 'l'}, {2, 0, 1, 0}});
    f.info.push_back({{'I', 'N', 'A', 'M'}, {'G', 'M', 0, 0}});
    for (const header& p : presets) {
        // The record has the program before the bank, the other way round from header, so the two
        // are swapped here. Swapping them back would still compile and would turn the drums into
        // program 128 of bank 0.
        f.presets.push_back(
            {named(p.name), p.program, p.bank, static_cast<std::uint16_t>(f.preset_bags.size()), 0, 0, 0});
        add_zones(p.zones, f.preset_bags, f.preset_generators, f.preset_modulators);
    }
    // The terminal preset points at the terminal bag, which is added next. Pushing the bag first
    // would make this index one too high, and the reader would refuse the font.
    f.presets.push_back({named("EOP"), 0, 0, static_cast<std::uint16_t>(f.preset_bags.size()), 0, 0, 0});
    f.preset_bags.push_back({static_cast<std::uint16_t>(f.preset_generators.size()),
                             static_cast<std::uint16_t>(f.preset_modulators.size())});
    // The terminal bag points at these two records. Without them its indices would equal the table
    // sizes, and indices_hold accepts only smaller ones.
    f.preset_generators.push_back({0, 0});
    f.preset_modulators.push_back({});
    for (const header& i : instruments) {
        f.instruments.push_back({named(i.name), static_cast<std::uint16_t>(f.instrument_bags.size())});
        add_zones(i.zones, f.instrument_bags, f.instrument_generators, f.instrument_modulators);
    }
    // The same closing order as for the presets: header, then bag, then the generator and
    // modulator the bag points at.
    f.instruments.push_back({named("EOI"), static_cast<std::uint16_t>(f.instrument_bags.size())});
    f.instrument_bags.push_back({static_cast<std::uint16_t>(f.instrument_generators.size()),
                                 static_cast<std::uint16_t>(f.instrument_modulators.size())});
    f.instrument_generators.push_back({0, 0});
    f.instrument_modulators.push_back({});
    for (const sample& s : samples) {
        // Headers count in points while the data is in bytes, hence the half. With eight points
        // and a guard of 46, the samples start at 0, 54, 108 and so on.
        const auto start = static_cast<std::uint32_t>(f.samples.size() / 2);
        for (std::int16_t point : s.points) {
            // Low byte first, as the file stores 16-bit points.
            f.samples.push_back(static_cast<std::uint8_t>(point));
            f.samples.push_back(static_cast<std::uint8_t>(point >> 8));
        }
        // Two bytes of 0xFF make one point of -1. The test samples hold only positive values, so a
        // guard point can't be mistaken for a sound point.
        f.samples.insert(f.samples.end(), 2 * 46, 0xFF);
        // The end is one past the last sound point and leaves the guard out. The next sample's
        // start comes from the data size instead, so it does skip the guard.
        const auto end = start + static_cast<std::uint32_t>(s.points.size());
        // The loop is given within the sample and stored from the start of all the data: for the
        // second sample, which starts at 54, loop points 2 and 6 become 56 and 60.
        f.sample_headers.push_back(
            {named(s.name), start, end, start + s.loop_start, start + s.loop_end, 22050, 60, 0, s.link, s.type});
    }
    // Its zero fields are not checked against the data, because the reader leaves the last header
    // out of its range check.
    f.sample_headers.push_back({named("EOS"), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return f;
}

generator keys(int low, int high) { return {key_range_generator, range(low, high)}; }
generator velocities(int low, int high) { return {velocity_range_generator, range(low, high)}; }
generator instrument(std::uint16_t index) { return {instrument_generator, index}; }
generator sample_of(std::uint16_t index) { return {sample_generator, index}; }
// Neither a range nor an index. Alone in a zone it makes a global zone, one that names no
// instrument or sample, and a subset should carry it over unchanged.
constexpr generator attenuation{48, 100};

// Eight points that rise by one from first. The step of one lets a test see that low and high
// bytes still pair up after a copy, and eight points leave room for the default loop end of 6.
std::vector<std::int16_t> points_from(std::int16_t first) {
    std::vector<std::int16_t> points;
    for (std::int16_t i = 0; i < 8; ++i) points.push_back(static_cast<std::int16_t>(first + i));
    return points;
}

// The test font: a piano (0:0) split at middle C over two instruments, an
// organ (0:16), the same organ as an echo in bank 8 (8:16), and a drum kit
// (128:0) whose instrument has a kick and a snare, the snare split by
// velocity over a stereo pair.
sound_font_file test_font() {
    // Instruments and samples are named by their place in the lists below, so inserting a row
    // shifts the indices in the zones above it and the links of the snare pair. Those two halves
    // sit at 6 and 7 and each links to the other.
    return font_of(
        {
            {"Piano",
             0,
             0,
             {{{attenuation}, 1}, {{keys(0, 59), instrument(0)}, 1}, {{keys(60, 127), instrument(1)}, 0}}},
            {"Organ", 0, 16, {{{instrument(2)}, 0}}},
            {"Echo organ", 8, 16, {{{attenuation, instrument(2)}, 2}}},
            {"Drums", 128, 0, {{{instrument(3)}, 0}}},
        },
        {
            {"Low piano", 0, 0, {{{attenuation}, 1}, {{sample_of(0)}, 1}}},
            {"High piano", 0, 0, {{{sample_of(1)}, 0}}},
            {"Organ", 0, 0, {{{keys(0, 63), sample_of(2)}, 0}, {{keys(64, 127), sample_of(3)}, 0}}},
            {"Kit",
             0,
             0,
             {{{keys(36, 36), sample_of(4)}, 1},
              {{keys(38, 38), velocities(0, 63), sample_of(5)}, 0},
              {{keys(38, 38), velocities(64, 127), sample_of(6)}, 0},
              {{keys(38, 38), velocities(64, 127), sample_of(7)}, 0}}},
        },
        {
            {"low piano", points_from(100)},
            {"high piano", points_from(200)},
            {"low organ", points_from(300)},
            {"high organ", points_from(400)},
            {"kick", points_from(500)},
            {"soft snare", points_from(600)},
            {"snare L", points_from(700), 7, 4},
            {"snare R", points_from(800), 6, 2},
        });
}

// Events of one track at the given ticks.
struct timed {
    // Counted from the start of the track, not from the event before; track_of turns it into the
    // difference a MIDI track stores.
    std::uint32_t tick;
    std::vector<std::uint8_t> bytes;
};

std::vector<timed_bytes> track_of(const std::vector<timed>& events) {
    std::vector<timed_bytes> track;
    std::uint32_t tick = 0;
    for (const timed& e : events) {
        // Events must be given in rising tick order, because the difference is unsigned and a step
        // back would wrap to a huge delay. Ticks 0, 5 and 6 become the deltas 0, 5 and 1.
        track.push_back({e.tick - tick, e.bytes});
        tick = e.tick;
    }
    // The end comes ten ticks after the last event, and an empty list still makes a valid track
    // holding just this.
    track.push_back({10, end_of_track});
    return track;
}

// Channels count from 0 here, so the drum channel, the tenth, is 9. A velocity of 0 makes a
// message that ends a note.
std::vector<std::uint8_t> note_on(int channel, int key, int velocity) {
    return {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
            static_cast<std::uint8_t>(velocity)};
}
std::vector<std::uint8_t> program(int channel, int number) {
    return {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(number)};
}
// Controller 0, the coarse bank select. It only sets the bank that a later program change will
// use.
std::vector<std::uint8_t> bank(int channel, int number) {
    return {static_cast<std::uint8_t>(0xB0 | channel), 0, static_cast<std::uint8_t>(number)};
}

// The names of the presets, instruments and samples the song's font keeps.
struct kept_parts {
    std::vector<std::string> presets, instruments, samples;
};

// Runs the tool's own steps in memory: the tracks become a MIDI file, notes_by_preset finds what
// the song plays in the test font, and font_subset cuts the font down to that.
sound_font_file made_for(const std::vector<std::vector<timed>>& tracks) {
    std::vector<std::vector<timed_bytes>> file_tracks;
    for (const auto& t : tracks) file_tracks.push_back(track_of(t));
    const std::vector<std::uint8_t> song = midi_file(file_tracks, 96, 1);
    const sound_font_file font = test_font();
    std::string error;
    const auto notes = notes_by_preset(font, song.data(), song.size(), error);
    // EXPECT and not ASSERT, since gtest's ASSERT macros can't be used in a function that returns
    // a value. On failure the empty font goes on to the caller.
    EXPECT_TRUE(notes.has_value()) << error;
    return notes ? font_subset(font, *notes) : sound_font_file{};
}

// Leaves out the terminal record of each table. Writing the test as i + 1 < size, not i < size -
// 1, also keeps it right for the empty font of a failed made_for, where size - 1 would wrap.
kept_parts parts_of(const sound_font_file& f) {
    kept_parts parts;
    for (std::size_t i = 0; i + 1 < f.presets.size(); ++i) parts.presets.push_back(name_of(f.presets[i].name));
    for (std::size_t i = 0; i + 1 < f.instruments.size(); ++i)
        parts.instruments.push_back(name_of(f.instruments[i].name));
    for (std::size_t i = 0; i + 1 < f.sample_headers.size(); ++i)
        parts.samples.push_back(name_of(f.sample_headers[i].name));
    return parts;
}

struct reach_case {
    // Becomes part of the gtest name, so it must be unique among the cases and use only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::vector<timed>> tracks;
    // Compared in order, so these must follow the order of the made font's tables.
    std::vector<std::string> presets, instruments, samples;
};

// clang-format off
const reach_case reach_cases[] = {
    {"a_note_before_any_program_plays_program_0", {{{0, note_on(0, 40, 100)}}},
     {"Piano"}, {"Low piano"}, {"low piano"}},
    {"only_the_zones_holding_the_key_are_kept", {{{0, program(0, 16)}, {5, note_on(0, 70, 100)}}},
     {"Organ"}, {"Organ"}, {"high organ"}},
    {"a_velocity_zero_note_on_ends_a_note_and_reaches_nothing",
     {{{0, program(0, 16)}, {5, note_on(0, 70, 0)}, {6, note_on(2, 40, 100)}}}, {"Piano"}, {"Low piano"}, {"low piano"}},
    {"bank_select_takes_effect_at_the_next_program_change",
     {{{0, bank(0, 8)}, {1, note_on(0, 20, 100)}, {2, program(0, 16)}, {3, note_on(0, 20, 100)}}},
     {"Piano", "Echo organ"}, {"Low piano", "Organ"}, {"low piano", "low organ"}},
    {"a_missing_bank_falls_back_to_bank_0", {{{0, bank(0, 5)}, {0, program(0, 16)}, {1, note_on(0, 20, 100)}}},
     {"Organ"}, {"Organ"}, {"low organ"}},
    {"a_missing_program_falls_back_to_the_piano", {{{0, program(0, 99)}, {1, note_on(0, 80, 100)}}},
     {"Piano"}, {"High piano"}, {"high piano"}},
    {"the_drum_channel_plays_bank_128_and_ignores_bank_select",
     {{{0, bank(9, 8)}, {0, program(9, 25)}, {1, note_on(9, 36, 100)}, {2, note_on(9, 38, 100)}}},
     {"Drums"}, {"Kit"}, {"kick", "snare L", "snare R"}},
    {"a_soft_snare_reaches_only_its_velocity_zone", {{{1, note_on(9, 38, 30)}}},
     {"Drums"}, {"Kit"}, {"soft snare"}},
    // Channel 1's program comes from another track than its note, a tick
    // apart: the player may send them in either order.
    {"a_channel_spread_over_tracks_counts_its_notes_for_each_of_its_presets",
     {{{0, program(1, 16)}}, {{0, note_on(1, 70, 100)}}},
     {"Piano", "Organ"}, {"High piano", "Organ"}, {"high piano", "high organ"}},
    {"at_one_tick_track_by_track_in_one_track_in_order",
     {{{0, note_on(1, 70, 100)}, {0, program(1, 16)}, {0, note_on(1, 20, 100)}}},
     {"Piano", "Organ"}, {"High piano", "Organ"}, {"high piano", "low organ"}},
};
// clang-format on

void PrintTo(const reach_case& c, std::ostream* out) { *out << c.name; }

class song_reach : public testing::TestWithParam<reach_case> {};

// Checks the names at all three levels, as a wrong choice can show at just one: a soft snare and a
// loud one reach the same preset and the same instrument but different samples.
TEST_P(song_reach, keeps_just_what_the_notes_play) {
    const reach_case& c = GetParam();
    const kept_parts kept = parts_of(made_for(c.tracks));
    EXPECT_EQ(kept.presets, c.presets);
    EXPECT_EQ(kept.instruments, c.instruments);
    EXPECT_EQ(kept.samples, c.samples);
}

INSTANTIATE_TEST_SUITE_P(songs, song_reach, testing::ValuesIn(reach_cases),
                         [](const testing::TestParamInfo<reach_case>& test) { return std::string(test.param.name); });

TEST(song_font, keeps_zones_whole_and_moves_the_samples_with_their_guard) {
    // The high piano key is played before the low one, yet the checks below expect the low piano
    // as instrument 0: the source's order decides, not the song's. Velocity 90 reaches the stereo
    // snare and not the soft one.
    const sound_font_file made =
        made_for({{{0, note_on(0, 70, 100)}, {1, note_on(0, 40, 100)}, {2, note_on(9, 38, 90)}}});
    std::string error;
    // The font goes through the writer and the reader, so the checks also cover the file form and
    // the reader's own index checks.
    const std::optional<sound_font_file> read = read_sound_font(write_sound_font(made), error);
    ASSERT_TRUE(read.has_value()) << error;
    const sound_font_file& f = *read;
    // The piano with its global zone and both split zones, their
    // generators and modulators whole, the instruments renumbered.
    ASSERT_EQ(f.presets.size(), 3u);
    EXPECT_EQ(name_of(f.presets[1].name), "Drums");
    // The piano's three zones take bags 0 to 2, so the drums begin at 3.
    ASSERT_EQ(f.presets[1].bag, 3);
    EXPECT_EQ(f.preset_generators.size(), 7u);  // 1 + 2 + 2 + 1, and the terminal record
    // Generators 0 to 6 are the piano's attenuation, key range and instrument 0, key range and
    // instrument 1, then the drums' instrument 2 and the terminal record. The kit was instrument 3
    // before the organ was dropped.
    EXPECT_EQ(f.preset_generators[2].kind, instrument_generator);
    EXPECT_EQ(f.preset_generators[2].amount, 0);
    EXPECT_EQ(f.preset_generators[4].amount, 1);
    EXPECT_EQ(f.preset_generators[5].amount, 2);
    // One for the global zone, one for the low split and the terminal record; the high split and
    // the drums have none.
    ASSERT_EQ(f.preset_modulators.size(), 3u);
    EXPECT_EQ(f.preset_modulators[1].bytes[0], 1) << "the modulators go with their zones";
    // The kit keeps its stereo snare, linked to its new numbers.
    ASSERT_EQ(f.sample_headers.size(), 5u);
    EXPECT_EQ(name_of(f.sample_headers[2].name), "snare L");
    // The halves were samples 6 and 7 and are now 2 and 3, so a link copied as it stood would
    // point outside the table. The type needs no change.
    EXPECT_EQ(f.sample_headers[2].link, 3);
    EXPECT_EQ(f.sample_headers[3].link, 2);
    EXPECT_EQ(f.sample_headers[3].type, 2);
    // Each sample is its points and its guard as the whole font had them.
    for (std::size_t s = 0; s + 1 < f.sample_headers.size(); ++s) {
        const sample_header& h = f.sample_headers[s];
        // The kept samples lie close together at 0, 54, 108 and 162. The left snare, for one, has
        // moved down from 324, and its end and loop must move by the same distance.
        EXPECT_EQ(h.start, s * (8 + 46));
        EXPECT_EQ(h.end, h.start + 8);
        EXPECT_EQ(h.loop_start, h.start + 2);
        EXPECT_EQ(h.loop_end, h.start + 6);
        const auto point = [&](std::size_t at) {
            // The cast back to 16 signed bits turns 0xFFFF into -1; without it the guard would
            // read as 65535.
            return static_cast<std::int16_t>(f.samples[2 * at] | f.samples[2 * at + 1] << 8);
        };
        EXPECT_EQ(point(h.start + 1) - point(h.start), 1);
        EXPECT_EQ(point(h.end), -1) << "the guard follows";
    }
    // Four samples of 54 points at two bytes each are 432 bytes, so no data of a dropped sample
    // came along.
    EXPECT_EQ(f.samples.size(), 4u * (8 + 46) * 2);
}

TEST(song_font, a_song_with_system_exclusive_messages_is_refused) {
    const std::vector<std::uint8_t> song =
        midi_file({{{0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, {0, note_on(0, 40, 100)}, {10, end_of_track}}});
    std::string error;
    EXPECT_FALSE(notes_by_preset(test_font(), song.data(), song.size(), error).has_value());
    EXPECT_EQ(error, "the song has system-exclusive messages");
}

TEST(song_font, the_whole_general_midi_font_reads_and_writes_back_byte_for_byte) {
    // The path is a macro that the build must define. Where the font is absent the test is skipped
    // and does not fail.
    std::ifstream in(QUARN_GM_SOUND_FONT, std::ios::binary);
    if (!in) GTEST_SKIP() << "no " << QUARN_GM_SOUND_FONT;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    const std::optional<sound_font_file> font = read_sound_font(bytes, error);
    ASSERT_TRUE(font.has_value()) << error;
    // Holds only for a font laid out as write_sound_font lays it out: the same chunk order, no
    // chunks the reader passes over, and zero bytes as padding.
    EXPECT_TRUE(write_sound_font(*font) == bytes);
}

TEST(song_font, a_broken_file_is_refused_with_its_reason) {
    std::vector<std::uint8_t> bytes = write_sound_font(test_font());
    std::string error;
    ASSERT_TRUE(read_sound_font(bytes, error).has_value()) << error;
    // The RIFF size in the header still counts the ten lost bytes, so the reader refuses the file
    // before it looks at a single chunk.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 10);
    EXPECT_FALSE(read_sound_font(cut, error).has_value());
    EXPECT_EQ(error, "the file is shorter than its RIFF header says");
    sound_font_file wrong = test_font();
    // The eight test samples fill 8 * 54 = 432 points, so this end lies far outside. The writer
    // checks nothing, which lets the broken header reach the reader.
    wrong.sample_headers[1].end = 100000;
    EXPECT_FALSE(read_sound_font(write_sound_font(wrong), error).has_value());
    EXPECT_EQ(error, "a sample lies outside the sample data");
}

TEST(song_font, the_comment_names_the_song_by_its_hash) {
    const std::string song = "MThd song bytes";
    const std::uint64_t hash = song_hash(reinterpret_cast<const std::uint8_t*>(song.data()), song.size());
    // With no bytes to mix in, the hash stays at its starting value, and the null pointer is never
    // read.
    EXPECT_EQ(song_hash(nullptr, 0), 0xcbf29ce484222325ULL);  // FNV-1a's offset basis
    EXPECT_NE(hash, song_hash(reinterpret_cast<const std::uint8_t*>(song.data()), song.size() - 1));
    // The hash is written as sixteen hex digits, and this value begins with a zero digit to show
    // that leading zeros are kept.
    EXPECT_EQ(made_font_comment(0x0123456789abcdefULL, "GM"),
              "Made for the song with FNV-1a hash 0123456789abcdef: the presets, instruments, zones and samples of "
              "GM that its notes reach.");
}
}  // namespace
