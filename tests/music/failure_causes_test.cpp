// The lines that say why the music failed: every cause's text with its
// subject and reason filled in, and which line the music road gets.
#include "music/failure_causes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/audio/library_output.h"

namespace {

struct cause_case {
    failure_cause cause;
    const char* subject;
    const char* reason;
    const char* line;
};

void PrintTo(const cause_case& c, std::ostream* out) { *out << static_cast<int>(c.cause); }

const cause_case cause_cases[] = {
    {failure_cause::none, "", "", ""},
    {failure_cause::driver_not_found, "", "",
     "Put QUARN.DAT in this directory, or set SOUND to the directory whose DRV/ holds it."},
    {failure_cause::driver_unreadable, "/opt/DRV/QUARN.DAT", "Permission denied",
     "Driver file /opt/DRV/QUARN.DAT: Permission denied."},
    {failure_cause::driver_too_large, "QUARN.DAT", "",
     "Driver file QUARN.DAT: a driver is at most 65,535 bytes; use the QUARN.DAT shipped with the program."},
    {failure_cause::driver_not_a_description, "QUARN.DAT", "",
     "Driver file QUARN.DAT: its first line must be \"QUARN MIDI DRIVER 1.00\"."},
    {failure_cause::driver_setting_unknown, "QUARN.DAT", "output = speakers",
     "Driver file QUARN.DAT: it takes no \"output = speakers\"; its settings are soundfont = PATH, "
     "gain = 0 to 10, output = audio, silent or file PATH."},
    {failure_cause::blaster_invalid, "", "",
     "BLASTER must name the card's port, for example BLASTER=\"A220 I5 D1 T4\"; unset it to run without music."},
    {failure_cause::synthesizer_missing, "", "",
     "FluidSynth could not be loaded: install libfluidsynth3, or unset BLASTER to run without music."},
    {failure_cause::synthesizer_not_made, "", "Cannot allocate memory",
     "FluidSynth could not make a synthesizer: Cannot allocate memory."},
    {failure_cause::sound_font_unopenable, "/x/y.sf2", "No such file or directory",
     "Sound font /x/y.sf2: No such file or directory."},
    {failure_cause::sound_font_directory, "/x", "", "Sound font /x: a directory, not a SoundFont file."},
    {failure_cause::sound_font_not_a_sound_font, "/x/y.sf2", "", "Sound font /x/y.sf2: not a SoundFont file."},
    {failure_cause::sound_font_refused, "/x/y.sf2", "Not a SoundFont or MIDI file.",
     "Sound font /x/y.sf2: FluidSynth could not load it: Not a SoundFont or MIDI file."},
    {failure_cause::no_standard_sound_font, "", "",
     "No General MIDI sound font found: install timgm6mb-soundfont, or set soundfont = PATH in QUARN.DAT."},
    {failure_cause::no_audio_output, "", "",
     "No audio output could be opened (PulseAudio, ALSA). Set output = silent or output = file PATH in "
     "QUARN.DAT."},
    {failure_cause::output_file_unwritable, "/x/out.wav", "Permission denied",
     "Output file /x/out.wav: Permission denied."},
    {failure_cause::song_unreadable, "QUARN.MUS", "Is a directory", "Song QUARN.MUS: Is a directory."},
    {failure_cause::song_not_playable, "QUARN.MUS", "",
     "Song QUARN.MUS: not a Standard MIDI File with notes; replace it, or remove it to run without music."},
    {failure_cause::library_message, "", "fluidsynth: error: out of voices", "fluidsynth: error: out of voices"},
};

class cause_text : public testing::TestWithParam<cause_case> {};

TEST_P(cause_text, fills_in_the_subject_and_the_reason) {
    const cause_case& c = GetParam();
    EXPECT_EQ(failure_cause_text(c.cause, c.subject, c.reason), c.line);
}

INSTANTIATE_TEST_SUITE_P(causes, cause_text, testing::ValuesIn(cause_cases));

// A cause added to the list without a row, or a row here, shows up.
TEST(cause_text, every_cause_has_a_case_and_a_text_of_its_own) {
    std::set<int> covered;
    std::set<std::string> texts;
    for (const cause_case& c : cause_cases) {
        covered.insert(static_cast<int>(c.cause));
        if (c.cause != failure_cause::none) {
            EXPECT_TRUE(texts.insert(failure_cause_text(c.cause, "S", "R")).second) << static_cast<int>(c.cause);
        }
    }
    for (int cause = 0; cause < static_cast<int>(failure_cause::count); ++cause)
        EXPECT_EQ(covered.count(cause), 1u) << "no case for cause " << cause;
}

TEST(cause_text, marks_inside_a_subject_or_reason_are_kept_as_they_are) {
    EXPECT_EQ(failure_cause_text(failure_cause::output_file_unwritable, "/x/{reason}.wav", "{subject}"),
              "Output file /x/{reason}.wav: {subject}.");
}

struct line_fixture : testing::Test {
    line_fixture() { clear_failure_cause(); }
    ~line_fixture() override { clear_failure_cause(); }
};

TEST_F(line_fixture, nothing_noted_and_nothing_said_gives_no_line) { EXPECT_EQ(failure_cause_line(), ""); }

TEST_F(line_fixture, a_later_note_replaces_an_earlier_one_and_clearing_forgets_it) {
    note_failure_cause(failure_cause::blaster_invalid);
    note_failure_errno(failure_cause::song_unreadable, "QUARN.MUS", EACCES);
    EXPECT_EQ(noted_failure_cause(), failure_cause::song_unreadable);
    EXPECT_EQ(failure_cause_line(), "Song QUARN.MUS: Permission denied.");
    clear_failure_cause();
    EXPECT_EQ(noted_failure_cause(), failure_cause::none);
    EXPECT_EQ(failure_cause_line(), "");
}

TEST_F(line_fixture, what_a_library_said_is_the_reason_a_note_left_open) {
    library_output_note("fluid_sfloader_load(): Failed to load SoundFont \"/x/y.sf2\"");
    note_failure_cause(failure_cause::sound_font_refused, "/x/y.sf2");
    EXPECT_EQ(failure_cause_line(),
              "Sound font /x/y.sf2: FluidSynth could not load it: fluid_sfloader_load(): Failed to load SoundFont "
              "\"/x/y.sf2\".");
}

TEST_F(line_fixture, without_a_note_the_last_thing_a_library_said_is_the_line) {
    library_output_note("first");
    library_output_note("  ALSA lib pcm.c: cannot open\tdevice \x1b[1m  ");
    EXPECT_EQ(failure_cause_line(), "ALSA lib pcm.c: cannot open device ?[1m");
    clear_failure_cause();
    EXPECT_EQ(failure_cause_line(), "");
}

TEST_F(line_fixture, a_note_without_a_reason_and_no_library_words_says_so) {
    note_failure_cause(failure_cause::sound_font_refused, "/x/y.sf2");
    EXPECT_EQ(failure_cause_line(), "Sound font /x/y.sf2: FluidSynth could not load it: no reason given.");
}

}  // namespace
