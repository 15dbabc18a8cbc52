// The lines that say why the music failed: how each cause's text takes its
// subject and reason, what every text is like, and which line the music road
// gets.
#include "music/failure_causes.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/library_output.h"

namespace {

// Which causes name a subject (the file, mostly) and which give a reason (the
// system's words, what a library said): the rest say all they say
// themselves.
struct cause_marks {
    failure_cause cause;
    bool subject;
    bool reason;
};

const cause_marks cause_marks_table[] = {
    {failure_cause::driver_not_found, false, false},
    {failure_cause::driver_unreadable, true, true},
    {failure_cause::driver_too_large, true, false},
    {failure_cause::driver_not_a_description, true, false},
    {failure_cause::driver_setting_unknown, true, true},
    {failure_cause::blaster_invalid, false, false},
    {failure_cause::synthesizer_missing, false, false},
    {failure_cause::synthesizer_not_made, false, true},
    {failure_cause::sound_font_unopenable, true, true},
    {failure_cause::sound_font_directory, true, false},
    {failure_cause::sound_font_not_a_sound_font, true, false},
    {failure_cause::sound_font_refused, true, true},
    {failure_cause::no_standard_sound_font, false, false},
    {failure_cause::no_audio_output, true, true},
    {failure_cause::output_file_unwritable, true, true},
    {failure_cause::output_file_kept, true, true},
    {failure_cause::song_unreadable, true, true},
    {failure_cause::song_not_playable, true, false},
    {failure_cause::library_message, false, true},
};

// The cause line is shown from column 1 below the message and broken at
// blanks where it passes the last column but one.
constexpr std::size_t row_width = 79;
constexpr std::size_t rows_at_most = 2;

std::vector<failure_cause> every_cause() {
    std::vector<failure_cause> causes;
    for (int cause = 1; cause < static_cast<int>(failure_cause::count); ++cause)
        causes.push_back(static_cast<failure_cause>(cause));
    return causes;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string replaced(std::string text, const std::string& part, const std::string& by) {
    const std::size_t at = text.find(part);
    if (at != std::string::npos) text.replace(at, part.size(), by);
    return text;
}

TEST(cause_text, every_cause_has_its_marks_stated) {
    std::set<int> stated;
    for (const cause_marks& marks : cause_marks_table) stated.insert(static_cast<int>(marks.cause));
    for (const failure_cause cause : every_cause())
        EXPECT_EQ(stated.count(static_cast<int>(cause)), 1u) << "cause " << static_cast<int>(cause);
}

// The subject and the reason stand in the line once each, as they are given
// (a reason without its final full stop, since the line adds its own), and
// nothing else in the line depends on them.
TEST(cause_text, fills_in_the_subject_and_the_reason_where_the_cause_takes_them) {
    const std::string subject = "/opt/a b/QUARN.DAT";
    const std::string other_subject = "x.sf2";
    const std::string reason = "Permission denied";
    const std::string other_reason = "it said: no";
    for (const cause_marks& marks : cause_marks_table) {
        SCOPED_TRACE(static_cast<int>(marks.cause));
        const std::string line = failure_cause_text(marks.cause, subject, reason);
        EXPECT_EQ(occurrences(line, subject), marks.subject ? 1u : 0u) << line;
        EXPECT_EQ(occurrences(line, reason), marks.reason ? 1u : 0u) << line;
        EXPECT_EQ(failure_cause_text(marks.cause, other_subject, reason), replaced(line, subject, other_subject));
        EXPECT_EQ(failure_cause_text(marks.cause, subject, other_reason), replaced(line, reason, other_reason));
        EXPECT_EQ(failure_cause_text(marks.cause, subject, reason + ". "), line) << "the reason's full stop stays";
        EXPECT_EQ(line.find('{'), std::string::npos) << "a mark is left unfilled: " << line;
    }
}

TEST(cause_text, marks_inside_a_subject_or_reason_are_kept_as_they_are) {
    EXPECT_EQ(failure_cause_text(failure_cause::output_file_unwritable, "/x/{reason}.wav", "{subject}"),
              "Output file /x/{reason}.wav: {subject}.");
}

// Each cause is one sentence of plain text on at most two rows, broken at
// blanks: no line break, no control code, no word longer than a row.
TEST(cause_text, every_cause_is_one_line_that_fits_its_rows) {
    for (const failure_cause cause : every_cause()) {
        if (cause == failure_cause::library_message) continue;  // the library's own words
        const std::string line = failure_cause_text(cause, "QUARN.DAT", "Permission denied");
        SCOPED_TRACE(line);
        ASSERT_FALSE(line.empty()) << "cause " << static_cast<int>(cause) << " has no text";
        for (const char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << "not printable ASCII: " << int(c);
        EXPECT_NE(line.front(), ' ');
        EXPECT_EQ(line.back(), '.');
        EXPECT_EQ(line.find("  "), std::string::npos);
        EXPECT_LE(line.size(), row_width * rows_at_most);
        std::istringstream words(line);
        for (std::string word; words >> word;) EXPECT_LE(word.size(), row_width) << word;
    }
}

struct line_fixture : testing::Test {
    line_fixture() { clear_failure_cause(); }
    ~line_fixture() override { clear_failure_cause(); }
};

// Every cause noted is the one the music road gets, with a line of its own.
TEST_F(line_fixture, every_cause_noted_gives_the_line_of_its_own) {
    std::set<std::string> lines;
    for (const failure_cause cause : every_cause()) {
        note_failure_cause(cause, "QUARN.MUS", "Is a directory");
        EXPECT_EQ(noted_failure_cause(), cause);
        const std::string line = failure_cause_line();
        EXPECT_EQ(line, failure_cause_text(cause, "QUARN.MUS", "Is a directory"));
        EXPECT_TRUE(lines.insert(line).second) << "cause " << static_cast<int>(cause) << " shares its line: " << line;
    }
    EXPECT_EQ(failure_cause_text(failure_cause::none, "QUARN.MUS", "Is a directory"), "");
}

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
