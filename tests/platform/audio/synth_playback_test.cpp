// Our driver with FluidSynth for real: songs played into a WAV file or to
// nowhere, in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "music/midi_driver.h"
#include "music/midi_file_check.h"
#include "music/music_player.h"
#include "music/music_test_support.h"
#include "music/song_list.h"
#include "platform/audio/synth_player.h"
#include "support/wav_sound.h"

namespace {
using namespace std::chrono_literals;
using seconds = std::chrono::duration<double>;
constexpr seconds longest_wait = 10s;
// Slack for a machine busy with other work: the song's end is seen within
// this after its last event (the player itself reports it 2.8 s late), and the
// output is closed within the other after that.
constexpr seconds end_seen_within = 1500ms;
constexpr seconds output_closed_within = 500ms;
constexpr seconds poll_slack = 50ms;

struct playing_fixture : music_fixture {
    explicit playing_fixture(const std::string& output) {
        write("QUARN.DAT", "QUARN MIDI DRIVER 1.00\noutput = " + output + "\n");
    }
    // The driver loaded, started and ready to play, as the main cycle has it.
    void bring_up() const {
        ASSERT_EQ(start_music("A220 I5 D1 T6"), 0);
        ASSERT_EQ(midi_init(), 0);
        ASSERT_EQ(prepare_midi_device(), 0);
        ASSERT_EQ(printed_text(), "");
    }
};

// The menus run while the song plays: here they only wait for its end.
struct song_watch {
    bool playing_at_start = false;
    seconds playing_time{0};
    void install() {
        menus_while_playing = [this] {
            const auto start = std::chrono::steady_clock::now();
            playing_at_start = music.status.load() != 0;
            while (music.status.load() != 0 && std::chrono::steady_clock::now() - start < longest_wait)
                std::this_thread::sleep_for(5ms);
            playing_time = std::chrono::steady_clock::now() - start;
            return 0;
        };
    }
};

TEST(synth_playback, a_song_played_into_a_file_sounds_for_as_long_as_it_lasts) {
    playing_fixture fixture("file song.wav");
    fixture.write("SONG.MID", as_text(short_song()));
    fixture.bring_up();
    song_watch watch;
    watch.install();
    song_block* song = load_song("SONG.MID");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(play_song(song, run_menus_while_playing), 0);
    release_song(song);
    EXPECT_EQ(midi_terminate(), 0);  // closes the WAV file

    EXPECT_TRUE(watch.playing_at_start) << "the status word is set once the song has started";
    EXPECT_GE(watch.playing_time, short_song_length - poll_slack);
    EXPECT_LT(watch.playing_time, short_song_length + end_seen_within) << "the status ends with the last event";
    const wav_sound sound = read_wav("song.wav");
    ASSERT_TRUE(sound.holds_samples());
    EXPECT_TRUE(sound.sizes_complete) << "the header does not name every sample";
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, 44100);
    EXPECT_GE(sound.length(), short_song_length);
    EXPECT_LT(sound.length(), watch.playing_time + output_closed_within);
    EXPECT_GT(loudest_sample(sound, 0s, short_song_length), 1000) << "the song is heard";
}

TEST(synth_playback, the_song_plays_again_after_it_has_ended) {
    playing_fixture fixture("silent");
    fixture.write("SONG.MID", as_text(short_song()));
    fixture.bring_up();
    for (int round = 0; round < 2; ++round) {
        song_watch watch;
        watch.install();
        song_block* song = load_song("SONG.MID");
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(play_song(song, run_menus_while_playing), 0);
        release_song(song);
        EXPECT_TRUE(watch.playing_at_start);
        EXPECT_GE(watch.playing_time, short_song_length - poll_slack) << "round " << round;
        EXPECT_LT(watch.playing_time, short_song_length + end_seen_within) << "round " << round;
    }
}

TEST(synth_playback, stopping_ends_the_song_at_once) {
    playing_fixture fixture("silent");
    fixture.bring_up();
    const std::vector<std::uint8_t> bytes = short_song();
    song_block song{bytes.size(), const_cast<std::uint8_t*>(bytes.data())};
    ASSERT_EQ(play_song(&song, run_menus_while_playing), 0);  // the menus do nothing here
    EXPECT_NE(music.status.load(), 0);
    midi_stop_output();
    EXPECT_EQ(music.status.load(), 0);
    EXPECT_EQ(midi_terminate(), 0);
}

TEST(synth_playback, garbage_cut_off_and_empty_songs_are_refused) {
    const std::vector<std::uint8_t> song = short_song();
    const std::string refused[] = {
        "MThd garbage that only begins like a song",
        as_text(song).substr(0, 20),  // inside the track's head
        "",
    };
    for (const std::string& bytes : refused) {
        playing_fixture fixture("silent");
        fixture.write("BAD.MID", bytes);
        fixture.bring_up();
        bool menus_ran = false;
        menus_while_playing = [&] {
            menus_ran = true;
            return 0;
        };
        song_block* block = load_song("BAD.MID");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(play_song(block, run_menus_while_playing), 1);
        release_song(block);
        EXPECT_EQ(printed_text(), "\nError preparing MIDI output.");
        EXPECT_FALSE(menus_ran);
        EXPECT_EQ(music.status.load(), 0);
    }
}

// A song with a rest before its first note and a held chord with the
// effects full up: what rings after a stop is easy to hear.
std::vector<std::uint8_t> late_chord_song() {
    std::vector<timed_bytes> track = {
        {0, {0xC0, 19}},       // Church organ: sustained, loud
        {0, {0xB0, 91, 127}},  // reverb send full
        {0, {0xB0, 93, 127}},  // chorus send full
    };
    const std::uint8_t keys[] = {48, 55, 60, 64, 67};
    track.push_back({240, {0x90, keys[0], 127}});  // the first note half a beat in: 250 ms
    for (std::size_t i = 1; i < std::size(keys); ++i) track.push_back({0, {0x90, keys[i], 127}});
    track.push_back({1920, {0x80, keys[0], 0}});
    for (std::size_t i = 1; i < std::size(keys); ++i) track.push_back({0, {0x80, keys[i], 0}});
    track.push_back({0, end_of_track});
    return midi_file({track});
}
constexpr seconds late_chord_length = 2250ms;  // its last event at tick 2160, at 120 beats a minute

std::size_t data_frames(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error || size < 44 ? 0 : (size - 44) / 4;
}

// Stopped by Esc and started again, the recording goes on in the same file:
// the sound fades out instead of being cut, the next start is silent until
// its first note (nothing of the effects rings on), and after the song's end
// nothing more is written.
TEST(synth_playback, a_stop_fades_and_the_next_start_goes_on_in_the_file_from_silence) {
    playing_fixture fixture("file song.wav");
    fixture.bring_up();
    const std::vector<std::uint8_t> bytes = late_chord_song();
    song_block song{bytes.size(), const_cast<std::uint8_t*>(bytes.data())};
    ASSERT_EQ(play_song(&song, run_menus_while_playing), 0);
    std::this_thread::sleep_for(1s);  // well into the chord
    midi_stop_output();
    ASSERT_EQ(midi_terminate(), 0);
    const std::size_t first_play = data_frames("song.wav");
    ASSERT_GT(first_play, 44100u * 3 / 4);

    fixture.bring_up();  // the restart: the driver is started again
    song_watch watch;
    watch.install();
    ASSERT_EQ(play_song(&song, run_menus_while_playing), 0);
    ASSERT_EQ(music.status.load(), 0);
    std::this_thread::sleep_for(300ms);
    const std::size_t after_the_end = data_frames("song.wav");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(data_frames("song.wav"), after_the_end) << "the recording goes on after the song's end";
    ASSERT_EQ(midi_terminate(), 0);

    const wav_sound sound = read_wav("song.wav");
    ASSERT_TRUE(sound.holds_samples());
    EXPECT_TRUE(sound.sizes_complete) << "the header does not name every sample";
    const seconds boundary(double(first_play) / sound.rate);
    EXPECT_GT(loudest_sample(sound, boundary - 60ms, boundary - 20ms), 1000) << "the chord sounded before the stop";
    // The fade takes the last 10 ms down to nothing.
    const int before_the_fade = loudest_sample(sound, boundary - 40ms, boundary - 12ms);
    EXPECT_LT(loudest_sample(sound, boundary - 2ms, boundary), before_the_fade / 3) << "the stop cuts the sound";
    EXPECT_EQ(loudest_sample(sound, boundary - seconds(1.0 / sound.rate), boundary), 0) << "the stop ends on sound";
    EXPECT_LT(loudest_sample(sound, boundary, boundary + 200ms), 2) << "the first song's effects ring on";
    EXPECT_GT(loudest_sample(sound, boundary + 300ms, boundary + 1s), 1000) << "the second song is heard";
    EXPECT_GE(sound.length(), boundary + late_chord_length) << "the second song is recorded to its end";
}

// A song the player cannot load (FluidSynth loads no more than 255 tracks)
// is not reported as playing.
TEST(synth_playback, a_song_the_player_does_not_start_is_refused) {
    playing_fixture fixture("file song.wav");
    fixture.bring_up();
    std::vector<std::vector<timed_bytes>> tracks(256, std::vector<timed_bytes>{{0, end_of_track}});
    tracks[0] = {{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}, {0, end_of_track}};
    const std::vector<std::uint8_t> too_many = midi_file(tracks);
    const std::vector<std::uint8_t> playable = midi_file({tracks[0]});
    std::atomic<std::uint16_t> status{0};
    for (const char* output : {"file", "silent"}) {
        SCOPED_TRACE(output);
        ASSERT_TRUE(synth_choose_output(
            std::string(output) == "file" ? synth_output_kind::file : synth_output_kind::silent, "song.wav"));
        EXPECT_FALSE(synth_play(too_many.data(), too_many.size(), 480, 500000, &status));
        EXPECT_EQ(status.load(), 0);
        EXPECT_TRUE(synth_play(playable.data(), playable.size(), 480, 500000, &status));
        EXPECT_NE(status.load(), 0);
        synth_stop();
    }
}

// A loud song: eight channels of four-note chords fortissimo at full volume
// and the drums,
// more than full scale at the synthesizer's gain; the recording holds it
// below full scale.
TEST(synth_playback, a_loud_song_reaches_no_full_scale_sample) {
    playing_fixture fixture("file loud.wav");
    fixture.bring_up();
    std::vector<timed_bytes> track;
    const std::uint8_t programs[] = {30, 61, 48, 81, 33, 19, 0, 56};  // guitar, brass, strings, lead, bass, organ...
    for (std::uint8_t channel = 0; channel < 8; ++channel) {
        track.push_back({0, {static_cast<std::uint8_t>(0xC0 | channel), programs[channel]}});
        track.push_back({0, {static_cast<std::uint8_t>(0xB0 | channel), 7, 127}});  // channel volume full
        for (std::uint8_t note = 0; note < 4; ++note)
            track.push_back({0,
                             {static_cast<std::uint8_t>(0x90 | channel),
                              static_cast<std::uint8_t>(48 + 2 * channel + 4 * note), 127}});
    }
    const std::uint8_t drums[] = {36, 38, 42, 49};
    for (const std::uint8_t drum : drums) track.push_back({0, {0x99, drum, 127}});
    track.push_back({480, {0x89, 36, 0}});
    track.push_back({0, end_of_track});
    const std::vector<std::uint8_t> bytes = midi_file({track});
    song_block song{bytes.size(), const_cast<std::uint8_t*>(bytes.data())};
    song_watch watch;
    watch.install();
    ASSERT_EQ(play_song(&song, run_menus_while_playing), 0);
    ASSERT_EQ(midi_terminate(), 0);
    const wav_sound sound = read_wav("loud.wav");
    ASSERT_TRUE(sound.holds_samples());
    EXPECT_TRUE(sound.sizes_complete) << "the header does not name every sample";
    const int loudest = loudest_sample(sound, 0s, sound.length());
    EXPECT_GT(loudest, 25000) << "the song is loud";
    EXPECT_LT(loudest, 32767) << "a sample reaches full scale";
}

// Without sound the song still takes its time, tempo changes included.
TEST(synth_playback, the_silent_clock_keeps_the_song_s_time) {
    playing_fixture fixture("silent");
    fixture.bring_up();
    const std::vector<timed_bytes> notes = {{0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}, {0, end_of_track}};
    const std::vector<timed_bytes> faster_at_480 = {{480, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}}, {0, end_of_track}};
    const std::vector<std::uint8_t> bytes = midi_file({notes, faster_at_480});  // 0.5 s, then 0.25 s
    song_block song{bytes.size(), const_cast<std::uint8_t*>(bytes.data())};
    song_watch watch;
    watch.install();
    ASSERT_EQ(play_song(&song, run_menus_while_playing), 0);
    EXPECT_TRUE(watch.playing_at_start);
    EXPECT_GE(watch.playing_time, 750ms - poll_slack);
    EXPECT_LT(watch.playing_time, 750ms + end_seen_within);
}

// Whatever the libraries would say goes to the terminal the program draws
// on. The check runs in a fresh process of its own (the sound font loader's
// worker threads do not survive a plain fork); its standard output and error
// go to a file, and it ends with 1, passing on what was written, when that
// file is not empty.
void play_with_each_description() {
    char path[] = "/tmp/quarn-said-XXXXXX";
    const int said = mkstemp(path);
    unlink(path);
    const int error_output = dup(2);
    std::fflush(nullptr);  // what the test runner has printed so far is its own
    dup2(said, 1);
    dup2(said, 2);
    // The system's sound (there may be none), a font that is not there, and a
    // song played and stopped.
    for (const char* text : {"output = audio", "soundfont = /no/such/font.sf2\noutput = silent", "output = silent"}) {
        music_fixture fixture;
        fixture.write("QUARN.DAT", std::string("QUARN MIDI DRIVER 1.00\n") + text + "\n");
        if (start_music("A220") == 0 && midi_init() == 0 && prepare_midi_device() == 0) {
            const std::vector<std::uint8_t> bytes = short_song();
            song_block song{bytes.size(), const_cast<std::uint8_t*>(bytes.data())};
            play_song(&song, run_menus_while_playing);
            std::this_thread::sleep_for(100ms);
        }
    }
    std::fflush(nullptr);
    const off_t length = lseek(said, 0, SEEK_END);
    char buffer[4096];
    const ssize_t got = pread(said, buffer, sizeof buffer, 0);
    if (got > 0 && write(error_output, buffer, static_cast<std::size_t>(got)) < 0) std::_Exit(2);
    std::_Exit(length == 0 ? 0 : 1);
}

TEST(synth_playback, no_library_writes_to_the_terminal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(play_with_each_description(), testing::ExitedWithCode(0), "");
}

// The song that comes with the program.
TEST(shipped_song, is_a_whole_song_of_two_and_a_half_to_three_minutes) {
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "../../../data/QUARN.MUS";
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::optional<int> last_tick = song_last_tick(bytes.data(), bytes.size());
    ASSERT_TRUE(last_tick.has_value());
    // One tempo for the whole song.
    const std::string tempo_event = "\xFF\x51\x03";
    const std::size_t tempo_at = text.find(tempo_event);
    ASSERT_NE(tempo_at, std::string::npos);
    EXPECT_EQ(text.find(tempo_event, tempo_at + 1), std::string::npos);
    const double microseconds_a_quarter = (std::uint8_t(text[tempo_at + 3]) << 16) |
                                          (std::uint8_t(text[tempo_at + 4]) << 8) | std::uint8_t(text[tempo_at + 5]);
    const int ticks_a_quarter = (std::uint8_t(text[12]) << 8) | std::uint8_t(text[13]);
    const std::chrono::duration<double, std::micro> quarter(microseconds_a_quarter);
    const seconds length = *last_tick / double(ticks_a_quarter) * quarter;
    EXPECT_GE(length, 150s);
    EXPECT_LE(length, 180s);
}
}  // namespace
