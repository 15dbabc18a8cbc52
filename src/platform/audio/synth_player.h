// The FluidSynth layer: one synthesizer for the whole process with one sound
// font, and a MIDI file player that feeds an audio output. FluidSynth is
// loaded when the first synthesizer is made (platform/audio/synth_library.h).
// While no song plays the output rests: nothing is rendered and no timer
// wakes until the next song starts.
// Nothing here ever writes to the terminal: the library's log and ALSA's
// error reports are silenced before the first call into either.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

enum class synth_output_kind {
    audio,   // the system's sound: PulseAudio, else ALSA with a card
    silent,  // no sound and no rendering: a clock keeps the song's real time
    file,    // a WAV file written in real time, one for the whole run
};

// Why the synthesizer last said no, in this layer's terms (the music puts
// them in the user's).
enum class synth_failure : std::uint8_t {
    none,
    synthesizer_missing,          // FluidSynth cannot be loaded, or lacks a function
    synthesizer_not_made,         // it made no settings or no synthesizer
    sound_font_unopenable,        // the font named cannot be opened
    sound_font_directory,         // it is a directory
    sound_font_not_a_sound_font,  // it does not begin as a SoundFont does
    sound_font_refused,           // it looks like one, but FluidSynth would not load it
    no_standard_sound_font,       // none of the standard General MIDI fonts loads
    no_audio_output,              // neither the sound server nor a card opens
    output_file_unwritable,       // the WAV file cannot be written
};

struct synth_failure_note {
    synth_failure failure = synth_failure::none;
    std::string subject;  // the path concerned, if any
    std::string reason;   // the system's words for the error; empty: what the library said
};

// Why the last of synth_load_sound_font, synth_choose_output and synth_play
// failed; none after one that succeeded, or when FluidSynth said no without
// a reason of ours to find (synth_play with a song it cannot play).
synth_failure_note synth_last_failure();

// The synthesizer's gain: FluidSynth's own default, at which loud General
// MIDI arrangements stay below full scale (0.4 clipped real songs hard).
constexpr double default_synth_gain = 0.2;
constexpr double largest_synth_gain = 10.0;  // FluidSynth's limit

// Creates the synthesizer on the first call and loads the sound font unless
// it is the one loaded already. An empty path takes the first standard
// General MIDI sound font that loads. False when FluidSynth cannot be loaded
// or no font could be.
bool synth_load_sound_font(const char* path);

// The path of the sound font loaded now; empty before one has loaded.
const char* synth_sound_font();

// Chooses where the sound goes, trying the output once. False when it cannot
// be reached (no sound server or card, or a file that cannot be written or
// is not a regular file). A WAV file is emptied when it is first chosen and
// kept from then on: every song played later goes on in it, the time
// between songs left out.
bool synth_choose_output(synth_output_kind kind, const char* file_path);

// A recording (output = file) that stopped because a write failed: the
// file, how many seconds of music it holds, and the errno of the failure.
struct synth_recording_stop {
    std::string path;
    double seconds = 0;
    int error = 0;
};

// Whether the recording has stopped so; the program goes on without it.
bool synth_recording_stopped(synth_recording_stop& stop);

// Sets the synthesizer's gain for what plays from now on.
void synth_set_gain(double gain);

// Stops what plays and starts the song (a whole MIDI file, which is copied)
// on a new player, from silence: what the last song left ringing in the
// effects is gone. The status word is set nonzero before playing begins and
// to 0 once the song's last event, at last_tick, has been played (with
// output = silent: once length_microseconds have passed). False when the
// song could not be started, also when the player did not report it
// playing within a short time; the word is then 0.
bool synth_play(const std::uint8_t* song, std::size_t length, int last_tick, std::int64_t length_microseconds,
                std::atomic<std::uint16_t>* status);

// Fades out what plays over a few milliseconds, stops the player, lets the
// output rest (the WAV file is whole after this) and silences every voice.
void synth_stop();

// Tests: a recording is rendered as fast as the machine allows instead of in
// real time (what is rendered is the same, sample for sample).
void synth_record_unpaced(bool on);
