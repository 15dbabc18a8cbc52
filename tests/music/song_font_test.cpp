// The sound font made for the shipped song (tools/song_font): the driver
// plays the shipped song with it and every other song with the whole General
// MIDI font, and the shipped song sounds the same with either.
#include "music/song_font.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "music/midi_driver.h"
#include "music/music_player.h"
#include "music/song_list.h"
#include "music_test_support.h"
#include "platform/audio/synth_player.h"
#include "support/scratch_directory.h"
#include "support/test_songs.h"
#include "support/wav_sound.h"

namespace {
using namespace std::chrono_literals;
const std::string shipped_song = QUARN_SHIPPED_SONG;
const std::string made_font = QUARN_MADE_SOUND_FONT;
const std::string whole_font = QUARN_GM_SOUND_FONT;
constexpr auto longest_render = 300s;  // the whole song, rendered ahead of real time on a loaded machine

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void skip_without_fonts() {
    if (!std::filesystem::exists(made_font) || !std::filesystem::exists(whole_font))
        GTEST_SKIP() << "needs " << whole_font << " and the font the build makes from it";
}

// A directory with the shipped driver's first line, the given settings and
// songs, the made font beside the description when asked, and the driver
// brought up as the main cycle has it.
struct font_fixture : music_fixture {
    font_fixture(const std::string& settings, bool made_font_beside) {
        write("QUARN.DAT", "QUARN MIDI DRIVER 1.00\n" + settings);
        if (made_font_beside) write("QUARN.SF2", file_bytes(made_font));
        write("QUARN.MUS", file_bytes(shipped_song));
        write("OTHER.MID", song_of_beats(4));
    }
    void bring_up() const {
        ASSERT_EQ(start_music("A220 I5 D1 T6"), 0);
        ASSERT_EQ(midi_init(), 0);
        ASSERT_EQ(prepare_midi_device(), 0);
    }
    // Starts the song and stops it at once; the font it started with.
    std::string font_played_with(const char* song_path) const {
        song_block* song = load_song(song_path);
        EXPECT_NE(song, nullptr);
        if (song == nullptr) return {};
        EXPECT_EQ(play_song(song, run_menus_while_playing), 0) << printed_text();
        const std::string font = synth_sound_font();
        midi_stop_output();
        release_song(song);
        return font;
    }
};

std::string little_endian_32(std::size_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// The head of a SoundFont made for the song: its INFO list with the comment.
std::string font_head_made_for(const std::string& song) {
    std::string comment =
        made_font_comment(song_hash(reinterpret_cast<const std::uint8_t*>(song.data()), song.size()), "GM");
    comment.append(2 - comment.size() % 2, '\0');
    const std::string info = "INFOICMT" + little_endian_32(comment.size()) + comment;
    const std::string list = "LIST" + little_endian_32(info.size()) + info;
    return "RIFF" + little_endian_32(4 + list.size()) + "sfbk" + list;
}

struct choice_case {
    const char* what;
    std::string settings;
    bool made_font_beside;
    std::string made_font_bytes;  // written as QUARN.SF2 instead of the made font, when not empty
    std::string first_song, first_font, second_song, second_font;
};

void PrintTo(const choice_case& c, std::ostream* out) { *out << c.what; }

class font_choice : public testing::TestWithParam<choice_case> {};

TEST_P(font_choice, gives_every_song_all_its_instruments) {
    skip_without_fonts();
    const choice_case& c = GetParam();
    font_fixture fixture("output = silent\n" + c.settings, c.made_font_beside);
    if (!c.made_font_bytes.empty()) fixture.write("QUARN.SF2", c.made_font_bytes);
    fixture.bring_up();
    EXPECT_EQ(fixture.font_played_with(c.first_song.c_str()), c.first_font) << c.what;
    EXPECT_EQ(fixture.font_played_with(c.second_song.c_str()), c.second_font) << c.what;
    EXPECT_EQ(midi_terminate(), 0);
}

// The made font as the driver finds it, beside its description in the
// working directory.
const std::string beside = "QUARN.SF2";

INSTANTIATE_TEST_SUITE_P(
    songs, font_choice,
    testing::Values(
        choice_case{"the shipped song, then another", "", true, "", "QUARN.MUS", beside, "OTHER.MID", whole_font},
        choice_case{"another song, then the shipped one", "", true, "", "OTHER.MID", whole_font, "QUARN.MUS", beside},
        choice_case{"no made font beside the description", "", false, "", "QUARN.MUS", whole_font, "OTHER.MID",
                    whole_font},
        choice_case{"a font named in the description", "soundfont = " + whole_font + "\n", true, "", "QUARN.MUS",
                    whole_font, "OTHER.MID", whole_font},
        // A font made for another song (here: the header of one made for
        // OTHER.MID's bytes) is not taken for the shipped song.
        choice_case{"a made font of another song", "", false, font_head_made_for(song_of_beats(4)), "QUARN.MUS",
                    whole_font, "QUARN.MUS", whole_font},
        choice_case{"something else named QUARN.SF2", "", false, "not a sound font", "QUARN.MUS", whole_font,
                    "QUARN.MUS", whole_font}),
    [](const testing::TestParamInfo<choice_case>& test) {
        std::string name = test.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(made_sound_font, is_known_by_the_hash_of_its_song) {
    skip_without_fonts();
    const std::string shipped = file_bytes(shipped_song);
    const std::string other = song_of_beats(4);
    const auto hash = [](const std::string& song) {
        return song_hash(reinterpret_cast<const std::uint8_t*>(song.data()), song.size());
    };
    EXPECT_TRUE(sound_font_made_for(made_font.c_str(), hash(shipped)));
    EXPECT_FALSE(sound_font_made_for(made_font.c_str(), hash(other)));
    EXPECT_FALSE(sound_font_made_for(whole_font.c_str(), hash(shipped)));
    const scratch_directory directory;
    directory.write_file("other.sf2", font_head_made_for(other));
    EXPECT_TRUE(sound_font_made_for(directory.file_path("other.sf2").c_str(), hash(other)));
    EXPECT_FALSE(sound_font_made_for(directory.file_path("other.sf2").c_str(), hash(shipped)));
    EXPECT_FALSE(sound_font_made_for(directory.file_path("missing.sf2").c_str(), hash(other)));
}

// The shipped song recorded through the driver, whole, into a WAV file at
// `wav`, in a child process of its own: each recording starts from a fresh
// synthesizer, as the program's first song does (one synthesizer serves a
// whole run, and its chorus goes on from wherever the last song left it).
// The child's status is 0 when it played the song with `font` to its end.
pid_t start_recording(const std::string& settings, bool made_font_beside, const std::string& font,
                      const std::string& wav) {
    const pid_t child = fork();
    if (child != 0) return child;
    {
        font_fixture fixture("output = file " + wav + "\n" + settings, made_font_beside);
        fixture.bring_up();
        synth_record_unpaced(true);
        menus_while_playing = [] {
            const auto give_up = std::chrono::steady_clock::now() + longest_render;
            while (music.status.load() != 0 && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(10ms);
            return 0;
        };
        song_block* song = load_song("QUARN.MUS");
        EXPECT_NE(song, nullptr);
        if (song != nullptr) {
            EXPECT_EQ(play_song(song, run_menus_while_playing), 0) << printed_text();
            EXPECT_EQ(music.status.load(), 0) << "the song did not end within " << longest_render.count() << " s";
            EXPECT_EQ(synth_sound_font(), font);
            release_song(song);
        }
        EXPECT_EQ(midi_terminate(), 0);  // closes the file
    }
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

int exit_status(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(made_sound_font, plays_the_shipped_song_sample_for_sample_as_the_whole_font) {
    skip_without_fonts();
#if defined(__SANITIZE_ADDRESS__)
    // What this holds is the font's content, the same in every build; the
    // sanitizers' unoptimised recording path makes it twice as dear (12 s).
    GTEST_SKIP() << "the sound fonts' sameness is held by the other builds";
#endif
    const scratch_directory renders;
    const std::string whole_wav = renders.file_path("whole.wav");
    const std::string made_wav = renders.file_path("made.wav");
    // The two at once: two cores take the time of one.
    const pid_t whole_child = start_recording("soundfont = " + whole_font + "\n", false, whole_font, whole_wav);
    const pid_t made_child = start_recording("", true, beside, made_wav);
    ASSERT_EQ(exit_status(whole_child), 0);
    ASSERT_EQ(exit_status(made_child), 0);
    const std::string whole = file_bytes(whole_wav);
    const std::string made = file_bytes(made_wav);

    // The recordings hold the whole song, 2:39 long, and it is heard.
    const wav_sound sound = wav_from_bytes(whole);
    ASSERT_TRUE(sound.holds_samples() && sound.sizes_complete);
    EXPECT_GT(sound.length(), 159s);
    EXPECT_GT(loudest_sample(sound), 8000);
    ASSERT_EQ(made.size(), whole.size());
    const auto differ = std::mismatch(whole.begin(), whole.end(), made.begin());
    EXPECT_TRUE(differ.first == whole.end())
        << "the recordings differ from byte " << (differ.first - whole.begin()) << " of " << whole.size();
}
}  // namespace
