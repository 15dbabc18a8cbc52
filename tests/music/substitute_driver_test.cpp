/*
 * Checks the driver that takes its version and settings from a text image, and the checker that
 * decides whether a MIDI file can be played. For the driver, bound_driver points the global music
 * at a text, and the midi_ calls then work on that text: the version can be asked at once, while
 * playing needs a successful midi_init, which midi_terminate ends. A refused midi_init leaves a
 * cause that the tests read back. The song checker works on plain bytes, without that shared
 * state, and gives the last tick, the playing time and the length the chunks declare. Most tests
 * run over tables of cases, with small helpers that build songs or damage them.
 */
#include "music/substitute_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music/midi_file_check.h"
#include "music/song_list.h"
#include "music_test_support.h"

namespace {
// Our driver bound to an image made of the given text.
struct bound_driver : music_fixture {
    // The global music points into the member image, not into the argument, so the pointer holds
    // only as long as this object lives. The length is handed over separately because an image may
    // contain zero bytes.
    explicit bound_driver(const std::string& text) : image(text) {
        music.driver_entry = reinterpret_cast<const std::uint8_t*>(image.data());
        music.driver_length = image.size();
    }
    std::string image;
};

// The version has the major number in its high byte and the minor in its low byte: 2.05 gives
// 0x0205. Zero stands for an image that is not a description of this driver.
struct version_case {
    std::string image;
    std::uint16_t version;
};

const version_case version_cases[] = {
    {"QUARN MIDI DRIVER 1.00\noutput = silent\n", 0x0100},
    {"QUARN MIDI DRIVER 2.05\n", 0x0205},
    {"QUARN MIDI DRIVER 1.10", 0x010A},      // the minor number is decimal
    {"QUARN MIDI DRIVER 0.99\r\n", 0x0063},  // DOS line ends
    {"QUARN MIDI DRIVER 255.99\n", 0xFF63},
    {"QUARN MIDI DRIVER 256.00\n", 0},  // no major number above a byte
    {"QUARN MIDI DRIVER 1.0\n", 0},     // two digits after the point
    {"QUARN MIDI DRIVER 1.000\n", 0},
    {"QUARN MIDI DRIVER .00\n", 0},
    {"QUARN MIDI DRIVER 1.00 beta\n", 0},
    {"quarn midi driver 1.00\n", 0},
    {"output = silent\nQUARN MIDI DRIVER 1.00\n", 0},  // it must be the first line
    {"", 0},
    {std::string("\xB8\x00\x4C\xCD\x21", 5), 0},  // the bytes of a program
};

class driver_version : public testing::TestWithParam<version_case> {};

// No midi_init comes first: the version is read from the image alone, whatever the lines after it
// say.
TEST_P(driver_version, comes_from_the_first_line) {
    bound_driver driver(GetParam().image);
    EXPECT_EQ(midi_get_version(), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(images, driver_version, testing::ValuesIn(version_cases));

struct text_case {
    const char* text;
    bool accepted;
};

const text_case blaster_cases[] = {
    {"A220 I5 D1 H5 P330 T6", true},
    {"a220 i7 d1 t3", true},  // letters in either case
    {"A220", true},
    {"  A220\tI5  ", true},    // any blanks between and around
    {"A22f E620 M220", true},  // hexadecimal digits in either case
    {"AFFFF", true},
    {"A10000", false},  // more than 16 bits
    {"", false},
    {"   ", false},
    {"I5 D1 T6", false},  // no port address
    {"A22G", false},      // G is no hexadecimal digit
    {"A220 I1A", false},  // I takes a decimal number
    {"A220 X1", false},   // no such setting
    {"A", false},         // a letter without its number
    {"A220,I5", false},
    {"220 A220", false},
};

class blaster_text : public testing::TestWithParam<text_case> {};

TEST_P(blaster_text, is_accepted_only_when_well_formed_with_a_port) {
    bound_driver driver("QUARN MIDI DRIVER 1.00\n");
    // The driver answers 0 for success and 1 for failure, the reverse of the bool in the table.
    EXPECT_EQ(midi_set_blaster_env(GetParam().text), GetParam().accepted ? 0 : 1) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(texts, blaster_text, testing::ValuesIn(blaster_cases));

TEST(midi_text, settings_of_a_name_and_a_value_are_accepted) {
    bound_driver driver("QUARN MIDI DRIVER 1.00\n");
    EXPECT_EQ(midi_set_midi_env("SYNTH:1 MAP:E MODE:0"), 0);
    // Unlike the blaster text, this one may be empty, as no setting in it is required. In the last
    // line below, SYNTH: fails because a blank follows the colon where its value should be.
    EXPECT_EQ(midi_set_midi_env(""), 0);
    EXPECT_EQ(midi_set_midi_env("SYNTH1"), 1);
    EXPECT_EQ(midi_set_midi_env("SYNTH: MAP:E"), 1);
}

TEST(substitute_driver, functions_it_does_not_offer_fail_with_the_carry_set) {
    bound_driver driver("QUARN MIDI DRIVER 1.00\n");
    for (const int function : {-1, 6, 11, 200}) {
        // Starts out false in each round, so a call that leaves the carry alone is noticed.
        bool carry = false;
        EXPECT_EQ(midi_call(function, nullptr, carry), 1);
        EXPECT_TRUE(carry);
    }
}

TEST(substitute_driver, without_an_image_nothing_is_called) {
    // The plain fixture, not bound_driver: the test itself gives the global music no driver image.
    music_fixture fixture;
    bool carry = false;
    // Read as a version, the answer 1 would be 0.01; the carry is what marks it as a failure.
    EXPECT_EQ(midi_call(midi_function::get_version, nullptr, carry), 1);
    EXPECT_TRUE(carry);
    EXPECT_EQ(midi_terminate(), 1);
}

TEST(substitute_driver, needs_init_before_anything_plays) {
    bound_driver driver("QUARN MIDI DRIVER 1.00\noutput = silent\n");
    const std::vector<std::uint8_t> song = short_song();
    // The block only borrows the bytes of the vector, so it must not go to release_song. The song
    // in it is a good one, which leaves the missing midi_init as the reason for the refusal.
    song_block block{song.size(), const_cast<std::uint8_t*>(song.data())};
    EXPECT_EQ(midi_reset(), 1);
    EXPECT_EQ(midi_set_status_address(&music.status), 1);
    EXPECT_EQ(midi_prepare_output(&block), 1);
    EXPECT_EQ(midi_start_output(), 1);
    EXPECT_EQ(midi_terminate(), 1) << "terminating a driver that never started reports failure";
    EXPECT_EQ(music.status.load(), 0);
}

// A row without says checks the cause alone: the empty text is found in any line at position 0.
struct description_case {
    std::string text;
    bool ready;             // what midi_init answers: 0 when ready
    failure_cause cause;    // what a refusal notes as its cause
    const char* says = "";  // a piece of the cause's line
};

// The rows lean on files: QUARN.DAT and broken.sf2 are written by the test, while the TimGM6mb
// font has to be installed on the machine. A gain is a plain decimal from 0 to 10 with at least
// one digit and at most one point: .25 passes, while 10.5 is too large and 1e1 is refused although
// its value would be 10. A setting may be repeated, and the last line needs no line break.
const description_case description_cases[] = {
    {"QUARN MIDI DRIVER 1.00\noutput = silent\n", true, failure_cause::none},
    {"QUARN MIDI DRIVER 1.00\r\n# a remark\n\n  output   =   silent  \r\n", true, failure_cause::none},
    {"QUARN MIDI DRIVER 1.00\nsoundfont = /usr/share/sounds/sf2/TimGM6mb.sf2\noutput = silent\n", true,
     failure_cause::none},
    {"QUARN MIDI DRIVER 1.00\noutput = file music.wav\n", true, failure_cause::none},
    {"QUARN MIDI DRIVER 1.00\noutput = silent\noutput = silent", true, failure_cause::none},
    {"QUARN MIDI DRIVER 1.00\noutput = loud\n", false,  // an unknown value
     failure_cause::driver_setting_unknown, "it takes no \"output = loud\""},
    {"QUARN MIDI DRIVER 1.00\nvolume = 3\noutput = silent\n", false,  // an unknown key
     failure_cause::driver_setting_unknown, "\"volume = 3\""},
    {"QUARN MIDI DRIVER 1.00\noutput silent\n", false,  // no "="
     failure_cause::driver_setting_unknown, "\"output silent\""},
    {"QUARN MIDI DRIVER 1.00\noutput = file\n", false,  // the file needs a path
     failure_cause::driver_setting_unknown, "\"output = file\""},
    {"QUARN MIDI DRIVER 1.00\noutput = filemusic.wav\n", false, failure_cause::driver_setting_unknown},
    {"QUARN MIDI DRIVER 1.00\noutput = file no-such-dir/music.wav\n", false,  // cannot be written
     failure_cause::output_file_unwritable, "Output file no-such-dir/music.wav: No such file or directory."},
    {"QUARN MIDI DRIVER 1.00\noutput = file .\n", false,  // a directory
     failure_cause::output_file_unwritable, "Output file .: Is a directory."},
    {"QUARN MIDI DRIVER 1.00\nsoundfont =\noutput = silent\n", false, failure_cause::driver_setting_unknown},
    {"QUARN MIDI DRIVER 1.00\nsoundfont = no-such-font.sf2\noutput = silent\n", false,
     failure_cause::sound_font_unopenable, "Sound font no-such-font.sf2: No such file or directory."},
    {"QUARN MIDI DRIVER 1.00\nsoundfont = QUARN.DAT\noutput = silent\n", false,  // not a sound font
     failure_cause::sound_font_not_a_sound_font, "Sound font QUARN.DAT: not a SoundFont file."},
    {"QUARN MIDI DRIVER 1.00\nsoundfont = /usr/share\noutput = silent\n", false, failure_cause::sound_font_directory,
     "Sound font /usr/share: a directory, not a SoundFont file."},
    {"QUARN MIDI DRIVER 1.00\nsoundfont = broken.sf2\noutput = silent\n", false,  // the header, then nothing
     failure_cause::sound_font_refused, "Sound font broken.sf2: FluidSynth could not load it: "},
    {"output = silent\n", false, failure_cause::driver_not_a_description},
    {"QUARN MIDI DRIVER 1.00\ngain = 0.5\noutput = silent\n", true, failure_cause::none},
    {"QUARN MIDI DRIVER 1.00\ngain = 10\noutput = silent\n", true, failure_cause::none},  // the synthesizer's largest
    {"QUARN MIDI DRIVER 1.00\ngain = .25\noutput = silent\n", true, failure_cause::none},
    {"QUARN MIDI DRIVER 1.00\ngain = 0\noutput = silent\n", true, failure_cause::none},  // silence, but the song's time
    {"QUARN MIDI DRIVER 1.00\ngain = 10.5\noutput = silent\n", false, failure_cause::driver_setting_unknown,
     "it takes no \"gain = 10.5\""},
    {"QUARN MIDI DRIVER 1.00\ngain = -1\noutput = silent\n", false, failure_cause::driver_setting_unknown},
    {"QUARN MIDI DRIVER 1.00\ngain = 1e1\noutput = silent\n", false, failure_cause::driver_setting_unknown},
    {"QUARN MIDI DRIVER 1.00\ngain = 0.2.1\noutput = silent\n", false, failure_cause::driver_setting_unknown},
    {"QUARN MIDI DRIVER 1.00\ngain = .\noutput = silent\n", false, failure_cause::driver_setting_unknown},
    {"QUARN MIDI DRIVER 1.00\ngain =\noutput = silent\n", false, failure_cause::driver_setting_unknown},
    {"QUARN MIDI DRIVER 1.00\ngain = 99999999999999999999999\noutput = silent\n", false,
     failure_cause::driver_setting_unknown},
};

class driver_description : public testing::TestWithParam<description_case> {};

TEST_P(driver_description, decides_whether_init_succeeds_and_notes_why_not) {
    bound_driver driver(GetParam().text);
    // One row names this file as its sound font: it exists and can be read, but starts with the
    // text of the description instead of a SoundFont header.
    driver.write("QUARN.DAT", GetParam().text);
    // The RIFF size is 4, low byte first, and covers just the letters sfbk. The 12 is needed
    // because the text contains zero bytes.
    driver.write("broken.sf2", std::string("RIFF\x04\x00\x00\x00sfbk", 12));
    // Clears what an earlier test may have noted, since a description that is accepted is expected
    // to leave no cause.
    note_failure_cause(failure_cause::none);
    EXPECT_EQ(midi_init(), GetParam().ready ? 0 : 1) << GetParam().text;
    EXPECT_EQ(noted_failure_cause(), GetParam().cause) << GetParam().text;
    EXPECT_NE(failure_cause_line().find(GetParam().says), std::string::npos) << failure_cause_line();
    // Ends the driver that midi_init started, so that the next case begins without one; after a
    // refused midi_init there is nothing to end and the answer is 1.
    EXPECT_EQ(midi_terminate(), GetParam().ready ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(texts, driver_description, testing::ValuesIn(description_cases));

// Songs by their flaws: every one but the first is refused.
std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    // Changes a byte of the copy and never lengthens it, so the position has to lie inside. In a
    // song, 7 is the low byte of the header length and 9 that of the format.
    bytes[at] = value;
    return bytes;
}

// Each entry is the wait in ticks since the event before it, followed by the bytes of the event.
// This track ends at tick 480, the next one at 0 + 960 = 960.
const std::vector<timed_bytes> one_note = {{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}, {0, end_of_track}};
const std::vector<timed_bytes> two_beats = {{0, {0x90, 62, 100}}, {960, {0x80, 62, 0}}, {0, end_of_track}};

std::vector<timed_bytes> cut_events(std::vector<timed_bytes> events, std::size_t count) {
    // Drops events from the end; count must not exceed their number, or the subtraction wraps
    // around. For two_beats a count of 1 removes the end-of-track event.
    events.resize(events.size() - count);
    return events;
}

// A track chunk whose length says more bytes than follow it.
std::vector<std::uint8_t> longer_than_its_data(std::vector<std::uint8_t> chunk, std::uint32_t more) {
    // The length stands in bytes 4 to 7, high byte first. Each byte is widened before its shift,
    // since a byte shifted by 24 as an int could run into the sign. The two_beats track has 13
    // bytes of data, so 100 more makes it claim 113, written back as 00 00 00 71.
    const std::uint32_t length =
        (std::uint32_t{chunk[4]} << 24 | std::uint32_t{chunk[5]} << 16 | std::uint32_t{chunk[6]} << 8 | chunk[7]) +
        more;
    for (std::size_t i = 0; i < 4; ++i) chunk[4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return chunk;
}

// A last tick of 0 can stand for a refusal because a song that takes no time is refused itself, so
// no accepted song ends at 0.
struct song_case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int last_tick;  // 0: refused
};

// The bytes without their last count bytes.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t count) {
    // The lengths declared in the chunk heads stay as they were, so the song then claims more than
    // it has. The count must not exceed the number of bytes.
    bytes.resize(bytes.size() - count);
    return bytes;
}

std::vector<std::uint8_t> with_track_count(std::vector<std::uint8_t> bytes, std::uint8_t tracks) {
    // The track count takes bytes 10 and 11, high byte first. Only the low one is set here, which
    // is enough for counts up to 255, and the header can then agree with tracks appended by hand.
    bytes[11] = tracks;
    return bytes;
}

std::vector<std::uint8_t> bytes_of(const char* text) {
    // The zero that ends the text is not copied.
    return std::vector<std::uint8_t>(text, text + std::strlen(text));
}

std::vector<std::uint8_t> concatenated(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Ticks add up over the waits: the running status row gives 0 + 100 + 380 + 0 + 10 = 490. An
// end-of-track event with its wait takes four bytes, 00 FF 2F 00, which explains the damaged rows:
// cutting 2 bytes leaves it half there, cutting 5 also takes the last byte of the note's end, and
// a length 4 too large stands for the whole event missing. A length inside a track may take four
// bytes at most, so the one of five is refused.
const song_case song_cases[] = {
    {"one note", midi_file({one_note}), 480},
    {"the short song", short_song(), short_song_last_tick},
    {"running status",
     midi_file({{{0, {0x90, 60, 100}}, {100, {62, 100}}, {380, {60, 0}}, {0, {62, 0}}, {10, end_of_track}}}), 490},
    {"the longest track decides", midi_file({one_note, {{0, {0xB0, 7, 100}}, {2000, end_of_track}}}), 2000},
    {"meta and system exclusive events between the notes",
     midi_file({{{0, {0xF0, 0x03, 0x7E, 0x09, 0xF7}},
                 {0, {0xFF, 0x03, 0x02, 'h', 'i'}},
                 {0, {0x90, 60, 100}},
                 {480, {0x80, 60, 0}},
                 {0, end_of_track}}}),
     480},
    {"a chunk of another kind is passed by",
     concatenated(concatenated(header_chunk(1, 1, 480), midi_chunk("XTRA", {'a', 'b'})), track_chunk(one_note)), 480},
    {"empty", {}, 0},
    {"garbage", bytes_of("This is not a song, only some text that came along."), 0},
    {"a header alone", header_chunk(1, 1, 480), 0},
    {"fewer tracks than the header says", concatenated(header_chunk(1, 2, 480), track_chunk(one_note)), 0},
    {"no track", header_chunk(1, 0, 480), 0},
    {"format 3", with_byte(midi_file({one_note}), 9, 3), 0},
    {"a division of zero", midi_file({one_note}, 0), 0},
    {"SMPTE time", midi_file({one_note}, 0xE728), 0},
    {"a short header", with_byte(midi_file({one_note}), 7, 4), 0},
    {"no note", midi_file({{{0, {0xC0, 5}}, {480, {0xB0, 7, 100}}, {0, end_of_track}}}), 0},
    {"only silent note starts", midi_file({{{0, {0x90, 60, 0}}, {480, {0x80, 60, 0}}, {0, end_of_track}}}), 0},
    {"no time at all", midi_file({{{0, {0x90, 60, 100}}, {0, {0x80, 60, 0}}, {0, end_of_track}}}), 0},
    // What the synthesizer plays though the file is not whole: a track
    // without its end-of-track event ends where its data ends.
    {"a track without its end", midi_file({{{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}}}), 480},
    // FluidSynth plays a last track whose length runs past the end of the
    // file when its end-of-track event comes first; cut anywhere before that
    // event, it refuses the file.
    {"the last track's length running past the end of the file",
     with_track_count(concatenated(midi_file({one_note}), longer_than_its_data(track_chunk(two_beats), 100)), 2), 960},
    {"the last track cut off at the end of an event",
     with_track_count(
         concatenated(midi_file({one_note}), longer_than_its_data(track_chunk(cut_events(two_beats, 1)), 4)), 2),
     0},
    {"the last track cut off inside its end-of-track event", cut(midi_file({one_note, two_beats}), 2), 0},
    {"the last track cut inside an event", cut(midi_file({one_note, two_beats}), 5), 0},
    {"a track before the last cut off", cut(with_track_count(midi_file({one_note}), 2), 2), 0},
    {"255 tracks", midi_file(std::vector<std::vector<timed_bytes>>(255, one_note)), 480},
    {"256 tracks, more than the synthesizer loads", midi_file(std::vector<std::vector<timed_bytes>>(256, one_note)), 0},
    {"a tempo of 0",
     midi_file({{{0, {0xFF, 0x51, 0x03, 0, 0, 0}}, {0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}, {0, end_of_track}}}), 0},
    {"running status before any status", midi_file({{{0, {60, 100}}, {480, {0x80, 60, 0}}, {0, end_of_track}}}), 0},
    {"a status byte where data belongs", midi_file({{{0, {0x90, 60, 0x90}}, {480, {0x80, 60, 0}}, {0, end_of_track}}}),
     0},
    {"a system message that does not belong in a file",
     midi_file({{{0, {0x90, 60, 100}}, {480, {0xF8}}, {0, end_of_track}}}), 0},
    {"a length of five bytes",
     midi_file({{{0, {0x90, 60, 100}}, {480, {0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}}, {0, end_of_track}}}), 0},
    {"a meta event longer than its track", midi_file({{{0, {0x90, 60, 100}}, {480, {0xFF, 0x01, 0x40, 'x'}}}}), 0},
};

class song_check : public testing::TestWithParam<song_case> {};

TEST_P(song_check, finds_the_last_tick_of_a_whole_song) {
    const song_case& c = GetParam();
    // For the empty song data() may be null, together with a length of 0.
    const std::optional<int> last_tick = song_last_tick(c.bytes.data(), c.bytes.size());
    if (c.last_tick == 0) {
        EXPECT_FALSE(last_tick.has_value()) << c.what;
    } else {
        // An optional without a value compares unequal to a number, so a song refused by mistake
        // fails here without being read through.
        EXPECT_EQ(last_tick, c.last_tick) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(songs, song_check, testing::ValuesIn(song_cases),
                         [](const testing::TestParamInfo<song_case>& test) {
                             return "case_" + std::to_string(test.index);
                         });

TEST(song_check, every_cut_off_song_is_refused) {
    const std::vector<std::uint8_t> song = short_song();
    // Stops one byte short of the whole song, which song_cases expects to be accepted; length 0 is
    // tried as well.
    for (std::size_t length = 0; length < song.size(); ++length)
        EXPECT_FALSE(song_last_tick(song.data(), length).has_value()) << "cut at " << length;
}

// The playing time follows the tempo changes of every track, in tick order.
TEST(song_check, the_playing_time_follows_the_tempo) {
    const std::vector<timed_bytes> notes = {{0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}, {0, end_of_track}};
    // The tempo bytes 03 D0 90 are 250,000 microseconds a beat, half of the 500,000 that hold when
    // a song sets none.
    const std::vector<timed_bytes> faster_at_480 = {{480, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}}, {0, end_of_track}};
    struct timing_case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int64_t microseconds;
    };
    // With 480 ticks to a beat, 960 ticks are two beats: 2 x 500,000 without a tempo, 500,000 +
    // 250,000 when the second beat is faster. In the last row the second track lasts until tick
    // 2000, so the old tempo runs on to there, for 2,083,333 microseconds. Its product is formed
    // before the division to keep the fraction as long as possible, and 2,000,000,000 still fits
    // an int.
    const timing_case cases[] = {
        {"the short song", short_song(), 600000},
        {"120 beats a minute without a tempo", midi_file({notes}), 1000000},
        {"twice as fast from the second beat, in another track", midi_file({notes, faster_at_480}), 750000},
        {"a tempo after the last event changes nothing",
         midi_file({notes, {{2000, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}}}}), 1000000 * 2000 / 960},
    };
    for (const timing_case& c : cases) {
        const std::optional<song_facts> facts = check_song(c.bytes.data(), c.bytes.size());
        // Has to end the test on failure, because the next line reads through facts.
        ASSERT_TRUE(facts.has_value()) << c.what;
        EXPECT_EQ(facts->length_microseconds, c.microseconds) << c.what;
    }
}

// Only the chunks the header declares are read and given on: what follows
// the last track is left out, and a file that is no song declares its head.
TEST(song_check, the_header_declares_how_much_is_read) {
    const std::vector<std::uint8_t> song = short_song();
    int reads = 0;
    // The file length is passed apart from the bytes, so a case can claim a file of 2 to the power
    // of 40 bytes without having one. The 1000 is the limit past which the walk over the chunks
    // stops.
    const auto length_of = [&reads](const std::vector<std::uint8_t>& bytes, std::uint64_t file_length) {
        return declared_song_length(file_length, 1000,
                                    [&](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
                                        ++reads;
                                        // Past the end nothing is read; without this check the
                                        // subtraction in the next line would wrap around. A read
                                        // that crosses the end gives fewer bytes than asked for.
                                        if (offset >= bytes.size()) return std::size_t{0};
                                        const std::size_t got = std::min<std::size_t>(count, bytes.size() - offset);
                                        std::memcpy(into, bytes.data() + offset, got);
                                        return got;
                                    });
    };
    EXPECT_EQ(length_of(song, song.size()), song.size());
    std::vector<std::uint8_t> padded = song;
    padded.resize(song.size() + 100000, 0xAA);
    EXPECT_EQ(length_of(padded, padded.size()), song.size());
    EXPECT_EQ(length_of(padded, std::uint64_t{1} << 40), song.size()) << "a huge file is not read";
    // The track declares five bytes more than there are, and the answer stops at the end of the
    // file.
    EXPECT_EQ(length_of(cut(song, 5), song.size() - 5), song.size() - 5);
    const std::vector<std::uint8_t> two = midi_file({one_note, one_note});
    EXPECT_EQ(length_of(two, two.size()), two.size());
    const std::vector<std::uint8_t> text = bytes_of("This is not a song, only some text that came along.");
    // The 14 bytes are the size of a header chunk, the same piece that load_song gives for such a
    // file.
    EXPECT_EQ(length_of(text, text.size()), 14u);

    // A header with many tracks followed by empty chunks of another kind:
    // the walk stops past the limit instead of reading every chunk head.
    std::vector<std::uint8_t> many = header_chunk(1, 0xFFFF, 96);
    // Each of these chunks is a head of 8 bytes and nothing else. After the header of 14 bytes,
    // 124 of them reach 14 + 992 = 1006 and pass the limit of 1000, so a walk that reads each head
    // once stays well below 200 reads, where all the chunks would take 10,000.
    const std::vector<std::uint8_t> empty_chunk = midi_chunk("JUNK", {});
    for (int chunk = 0; chunk < 10000; ++chunk) many.insert(many.end(), empty_chunk.begin(), empty_chunk.end());
    // The calls above have counted too, so the count starts again for this walk.
    reads = 0;
    // The answer lies above the limit instead of being capped at it, which lets a caller tell a
    // song that is too long from one that just fits.
    EXPECT_GT(length_of(many, many.size()), 1000u);
    EXPECT_LT(reads, 200);
}
}  // namespace
