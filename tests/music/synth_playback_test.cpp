// Our driver with FluidSynth for real: songs played into a WAV file or to
// nowhere, in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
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
#include "music/song_list.h"
#include "music_test_support.h"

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

struct wav_sound {
    bool well_formed = false;
    int channels = 0;
    int rate = 0;
    std::vector<std::int16_t> samples;
    seconds length() const { return seconds(double(samples.size()) / channels / rate); }
};

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The 16-bit samples of a WAV file.
wav_sound read_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    wav_sound sound;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return sound;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string name = bytes.substr(at, 4);
        const std::uint32_t size = little_endian(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size()) return sound;
        if (name == "fmt ") {
            if (little_endian(bytes, body, 2) != 1 || little_endian(bytes, body + 14, 2) != 16) return sound;
            sound.channels = static_cast<int>(little_endian(bytes, body + 2, 2));
            sound.rate = static_cast<int>(little_endian(bytes, body + 4, 4));
        } else if (name == "data" && sound.channels > 0) {
            sound.samples.resize(size / 2);
            std::memcpy(sound.samples.data(), bytes.data() + body, sound.samples.size() * 2);
            sound.well_formed = true;
        }
        at = body + size + (size & 1);
    }
    return sound;
}

int loudest_sample(const wav_sound& sound, seconds from, seconds to) {
    const auto first = static_cast<std::size_t>(from.count() * sound.rate) * sound.channels;
    const auto last = std::min(sound.samples.size(), static_cast<std::size_t>(to.count() * sound.rate) * sound.channels);
    int loudest = 0;
    for (std::size_t i = first; i < last; ++i) loudest = std::max(loudest, std::abs(int{sound.samples[i]}));
    return loudest;
}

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
            playing_at_start = midi_status.load() != 0;
            while (midi_status.load() != 0 && std::chrono::steady_clock::now() - start < longest_wait)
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
    ASSERT_TRUE(sound.well_formed);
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
    EXPECT_NE(midi_status.load(), 0);
    midi_stop_output();
    EXPECT_EQ(midi_status.load(), 0);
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
        EXPECT_EQ(midi_status.load(), 0);
    }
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
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "../../data/QUARN.MUS";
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
