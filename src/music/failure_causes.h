// Why the music could not start, in the user's terms: the failing code notes
// a cause, and the music road shows it on a line of its own below the
// program's message, with what to do about it. Every cause and its text are
// rows of one table (failure_causes.cpp).
//
// To add a cause: a name here (before `count`), a row in the table with the
// same name, and whether it names a subject and gives a reason in the table
// of tests/music/failure_causes_test.cpp.
#pragma once

#include <string>
#include <string_view>

enum class failure_cause {
    none,
    driver_not_found,
    driver_unreadable,
    driver_too_large,
    driver_not_a_description,
    driver_setting_unknown,
    blaster_invalid,
    synthesizer_missing,
    synthesizer_not_made,
    sound_font_unopenable,
    sound_font_directory,
    sound_font_not_a_sound_font,
    sound_font_refused,
    no_standard_sound_font,
    no_audio_output,
    output_file_unwritable,
    output_file_kept,
    song_unreadable,
    song_not_playable,
    library_message,
    count  // not a cause: the number of names above
};

// The cause of the failure in progress replaces any noted before. `subject`
// is what the text's {subject} stands for (a path, a line), `reason` its
// {reason} (the system's words for an error, what a library said).
void note_failure_cause(failure_cause cause, std::string_view subject = {}, std::string_view reason = {});
// The same with the system's text for an errno value as the reason.
void note_failure_errno(failure_cause cause, std::string_view subject, int error);

// Forgets the noted cause and what libraries have said so far: a step of
// the music road that may fail calls this first.
void clear_failure_cause();

failure_cause noted_failure_cause();

// The line for the noted cause; without one, what a library said last, if
// it said anything since the last clear_failure_cause. Empty when there is
// nothing to say.
std::string failure_cause_line();

// The text of one cause with its subject and reason filled in.
std::string failure_cause_text(failure_cause cause, std::string_view subject, std::string_view reason);
