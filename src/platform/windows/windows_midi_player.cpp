// The synthesizer's operations on Windows: the song played through the
// system's MIDI output (winmm: the General MIDI synthesizer every Windows
// has, or whatever device the user has chosen for it), on a thread of its
// own that sends each channel message at its time. Between songs the thread
// is gone and nothing wakes. The system's synthesizer has its own sounds, so
// a sound font is not loaded: one named is only checked to be readable.
// There is no recording to a file here: the system's synthesizer cannot be
// heard back.
#include "platform/audio/synth_player.h"
#include "platform/system/file_search.h"
#include "platform/windows/midi_events.h"
#include "platform/windows/windows_text.h"

#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
struct midi_player {
    HMIDIOUT device = nullptr;
    synth_output_kind output = synth_output_kind::silent;
    bool output_chosen = false;
    std::string sound_font;
    double gain = default_synth_gain;
    synth_failure_note last_failure;

    std::thread playing;
    std::mutex lock;
    std::condition_variable wake;
    bool stop_asked = false;
};

midi_player player;

constexpr int channel_count = 16;
constexpr std::uint32_t all_sound_off = 0x78B0;  // controller 120 on channel 0
constexpr std::uint32_t reset_controllers = 0x79B0;
constexpr std::uint32_t all_notes_off = 0x7BB0;

void send(std::uint32_t message) {
    if (player.device != nullptr) midiOutShortMsg(player.device, message);
}

void silence_every_voice() {
    for (std::uint32_t channel = 0; channel < channel_count; ++channel) {
        send(all_notes_off | channel);
        send(all_sound_off | channel);
        send(reset_controllers | channel);
    }
}

// Plays the timeline in real time until its end or a stop; the status word
// is cleared at the song's end.
void play_song(midi_timeline timeline, double gain, std::atomic<std::uint16_t>* status) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> held(player.lock);
    for (const timed_midi_message& event : timeline.messages) {
        const auto when = start + std::chrono::microseconds(event.microseconds);
        if (player.wake.wait_until(held, when, [] { return player.stop_asked; })) return;
        send(midi_message_with_gain(event.message, gain));
    }
    const auto end = start + std::chrono::microseconds(timeline.length_microseconds);
    if (player.wake.wait_until(held, end, [] { return player.stop_asked; })) return;
    status->store(0);
}

void stop_playing() {
    if (!player.playing.joinable()) return;
    {
        const std::lock_guard<std::mutex> held(player.lock);
        player.stop_asked = true;
    }
    player.wake.notify_all();
    player.playing.join();
    player.stop_asked = false;
}

void close_device() {
    if (player.device == nullptr) return;
    midiOutReset(player.device);
    midiOutClose(player.device);
    player.device = nullptr;
}

// The device is closed when the program ends, so that no note hangs on,
// and a song still playing is stopped first (its thread is joined before
// the player goes, whatever way the program ends).
void close_at_exit() {
    stop_playing();
    silence_every_voice();
    close_device();
}

void close_when_the_program_ends() {
    static bool registered = false;
    if (!registered) registered = std::atexit(close_at_exit) == 0;
}
}  // namespace

synth_failure_note synth_last_failure() { return player.last_failure; }

bool synth_load_sound_font(const char* path) {
    player.last_failure = {};
    if (path[0] != '\0' && !regular_file_readable(path)) {
        player.last_failure = {synth_failure::sound_font_unopenable, path,
                               ordinary_file_exists(path) ? windows_errno_text(EACCES) : windows_errno_text(ENOENT)};
        return false;
    }
    player.sound_font = path;
    return true;
}

const char* synth_sound_font() { return player.sound_font.c_str(); }

bool synth_choose_output(synth_output_kind kind, const char* file_path) {
    player.last_failure = {};
    if (player.output_chosen && player.output == kind) return true;
    stop_playing();
    close_device();
    player.output_chosen = false;
    if (kind == synth_output_kind::file) {
        player.last_failure = {synth_failure::output_file_unwritable, file_path,
                               "output = file is not available on Windows; set output = audio or output = silent"};
        return false;
    }
    if (kind == synth_output_kind::audio) {
        HMIDIOUT device = nullptr;
        if (midiOutOpen(&device, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            player.last_failure = {synth_failure::no_audio_output, "Windows' MIDI synthesizer", "output = silent"};
            return false;
        }
        player.device = device;
        close_when_the_program_ends();
    }
    player.output = kind;
    player.output_chosen = true;
    return true;
}

bool synth_recording_stopped(synth_recording_stop&) { return false; }

void synth_set_gain(double gain) { player.gain = gain < 0 ? 0 : gain > largest_synth_gain ? largest_synth_gain : gain; }

bool synth_play(const std::uint8_t* song, std::size_t length, int, std::int64_t, std::atomic<std::uint16_t>* status) {
    player.last_failure = {};
    stop_playing();
    silence_every_voice();
    if (status != nullptr) status->store(0);
    midi_timeline timeline;
    if (status == nullptr || !player.output_chosen || !midi_timeline_of(song, length, timeline)) return false;
    status->store(1);
    // The synthesizer's gain is relative to its default, at which the song
    // plays as written.
    const double velocity_gain = player.gain / default_synth_gain;
    close_when_the_program_ends();
    try {
        player.playing = std::thread(play_song, std::move(timeline), velocity_gain, status);
    } catch (const std::system_error&) {
        status->store(0);
        return false;
    }
    return true;
}

void synth_stop() {
    stop_playing();
    silence_every_voice();
}

void synth_record_unpaced(bool) {}
