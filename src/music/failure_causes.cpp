#include "music/failure_causes.h"

#include <cstring>
#include <iterator>

#include "music/driver_loader.h"
#include "music/music_state.h"
#include "platform/audio/library_output.h"
#include "platform/system/file_search.h"

namespace {
// A cause and its line. "{subject}" and "{reason}" are filled in from the
// note; a {reason} the note left empty becomes what a library said last.
// "{description}" is the driver description that was read, by its whole
// path, so that the user edits the one the program took.
struct cause_row {
    failure_cause cause;
    const char* text;
};

const cause_row cause_table[] = {
    // Nothing noted: no line.
    {failure_cause::none, ""},
    // QUARN.DAT found neither under $SOUND/DRV/ nor here.
    {failure_cause::driver_not_found,
     "Put QUARN.DAT in this directory, or set SOUND to the directory whose DRV/ holds it."},
    // The driver file exists but cannot be opened or read.
    {failure_cause::driver_unreadable, "Driver file {subject}: {reason}."},
    // Longer than a driver image can be.
    {failure_cause::driver_too_large,
     "Driver file {subject}: a driver is at most 65,535 bytes; use the QUARN.DAT shipped with the program."},
    // Its first line is not "QUARN MIDI DRIVER x.yy" of version 1.00 or later.
    {failure_cause::driver_not_a_description,
     "Driver file {subject}: its first line must be \"QUARN MIDI DRIVER 1.00\"."},
    // A line of the description that is no setting the driver knows.
    {failure_cause::driver_setting_unknown,
     "Driver file {subject}: it takes no \"{reason}\"; its settings are soundfont = PATH, gain = 0 to 10, "
     "output = audio, silent or file PATH."},
    // The driver refused the BLASTER text.
    {failure_cause::blaster_invalid,
     "BLASTER must name the card's port, for example BLASTER=\"A220 I5 D1 T4\"; unset it to run without music."},
    // FluidSynth is not installed, or lacks a function the driver calls.
    {failure_cause::synthesizer_missing,
     "FluidSynth could not be loaded: install libfluidsynth3, or unset BLASTER to run without music."},
    // FluidSynth is there but made no synthesizer (out of memory, most likely).
    {failure_cause::synthesizer_not_made, "FluidSynth could not make a synthesizer: {reason}."},
    // The sound font named in QUARN.DAT cannot be opened.
    {failure_cause::sound_font_unopenable, "Sound font {subject}: {reason}."},
    {failure_cause::sound_font_directory, "Sound font {subject}: a directory, not a SoundFont file."},
    // It does not begin as a SoundFont 2 file does ("RIFF", size, "sfbk").
    {failure_cause::sound_font_not_a_sound_font, "Sound font {subject}: not a SoundFont file."},
    // It looks like one, but FluidSynth would not load it.
    {failure_cause::sound_font_refused, "Sound font {subject}: FluidSynth could not load it: {reason}."},
    // No soundfont line, and none of the standard fonts loads.
    {failure_cause::no_standard_sound_font,
     "No General MIDI sound font found: install timgm6mb-soundfont, or set soundfont = PATH in {description}."},
    // No output of the system's sound could be opened: the subject names
    // the outputs tried, the reason the settings that do without them.
    {failure_cause::no_audio_output, "No audio output could be opened ({subject}). Set {reason} in {description}."},
    // The WAV file of "output = file" cannot be written.
    {failure_cause::output_file_unwritable, "Output file {subject}: {reason}."},
    // The WAV file of "output = file" would overwrite one of the program's
    // own files (music/recording_guard.h); {reason} says which.
    {failure_cause::output_file_kept,
     "Output file {subject} is {reason}: name another file after output = file in {description}."},
    // The song file cannot be opened or read.
    {failure_cause::song_unreadable, "Song {subject}: {reason}."},
    // The song is no Standard MIDI File the driver can play.
    {failure_cause::song_not_playable,
     "Song {subject}: not a Standard MIDI File with notes; replace it, or remove it to run without music."},
    // Nothing noted, but a library said something while the step failed.
    {failure_cause::library_message, "{reason}"},
};

static_assert(std::size(cause_table) == static_cast<std::size_t>(failure_cause::count), "every cause has one row");

constexpr std::string_view subject_mark = "{subject}";
constexpr std::string_view reason_mark = "{reason}";
constexpr std::string_view description_mark = "{description}";
constexpr std::string_view no_reason = "no reason given";

const char* row_text(failure_cause cause) {
    for (const cause_row& row : cause_table)
        if (row.cause == cause) return row.text;
    return "";
}

// The driver description the music start read; before one was found, its name.
std::string description_read() {
    const char* path = driver_file_path();
    return path[0] == '\0' ? std::string("QUARN.DAT") : absolute_path(path);
}

// A library's line ends in a full stop often enough; the cause text adds its
// own after the reason.
std::string_view without_final_stop(std::string_view text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}
}  // namespace

void note_failure_cause(failure_cause cause, std::string_view subject, std::string_view reason) {
    music.failure = {cause, std::string(subject), std::string(reason)};
}

void note_failure_errno(failure_cause cause, std::string_view subject, int error) {
    note_failure_cause(cause, subject, std::strerror(error));
}

void clear_failure_cause() {
    note_failure_cause(failure_cause::none);
    library_output_forget_recent();
}

failure_cause noted_failure_cause() { return music.failure.cause; }

std::string failure_cause_text(failure_cause cause, std::string_view subject, std::string_view reason) {
    // One pass over the row's text, so that a subject or reason holding a
    // mark is taken as it is.
    const std::string_view text = row_text(cause);
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, subject_mark.size()) == subject_mark) {
            line += subject;
            at += subject_mark.size();
        } else if (text.substr(at, description_mark.size()) == description_mark) {
            line += description_read();
            at += description_mark.size();
        } else if (text.substr(at, reason_mark.size()) == reason_mark) {
            line += without_final_stop(reason);
            at += reason_mark.size();
        } else {
            line += text[at++];
        }
    }
    return line;
}

std::string failure_cause_line() {
    const std::string said = library_output_recent();
    const failure_note& noted = music.failure;
    if (noted.cause == failure_cause::none)
        return said.empty() ? std::string() : failure_cause_text(failure_cause::library_message, {}, said);
    std::string_view reason = noted.reason;
    if (reason.empty()) reason = said.empty() ? no_reason : std::string_view(said);
    return failure_cause_text(noted.cause, noted.subject, reason);
}
