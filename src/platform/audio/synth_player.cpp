#include "platform/audio/synth_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/library_output.h"
#include "platform/audio/sound_limiter.h"
#include "platform/audio/standard_sound_fonts.h"
#include "platform/audio/synth_failures.h"
#include "platform/audio/synth_library.h"
#include "platform/audio/wav_file.h"
#include "platform/system/file_search.h"

namespace {
// Audio systems tried for the system's sound, in order.
const char* const audio_systems[] = {
    "pulseaudio",  // the sound server of desktop sessions
    "alsa",        // the card itself, through its "default" device
};

constexpr int sample_rate = wav_sample_rate;
using clock_type = std::chrono::steady_clock;

// A WAV recording is rendered in steps of this much time: the song's end is
// seen within one step.
constexpr std::chrono::milliseconds render_step{20};
// At most this much is rendered at once after the thread was held up.
constexpr std::chrono::milliseconds longest_catch_up{1000};
// A stop fades the sound out over this long instead of cutting it: a cut
// wave clicks.
constexpr std::chrono::milliseconds fade_time{10};
// How long a song started for the system's sound waits for the player's
// report that it plays. Past it a song the player has not given up on counts
// as playing: the sound server may be slow to ask for its first sound.
constexpr std::chrono::milliseconds start_wait{2000};
// What opening and closing the system's sound may take. A sound system that
// blocks for longer (a hung sound server, a device that takes nothing) is
// given up, and its call left to end on a thread of its own: the program
// goes on, and a quit still ends it. An opening may have to wait for a sound
// server to start, or take seconds on a busy machine; a closing waits only
// for the driver's thread to finish its last write.
constexpr std::chrono::milliseconds driver_open_wait{5000};
constexpr std::chrono::milliseconds driver_close_wait{2000};
// A recording or a silent clock confirms the start by rendering at most
// this much of the song itself.
constexpr std::chrono::milliseconds start_render{200};
// The tail of reverb and chorus left by the last song is rendered away in
// steps of this much, until a step is silent or the longest tail has gone.
constexpr std::chrono::milliseconds tail_step{50};
constexpr std::chrono::milliseconds longest_tail{10000};
constexpr float silent_level = 1.0f / 32768.0f;  // below the smallest 16-bit step
constexpr int render_block = 64;                 // FluidSynth's own block of frames

constexpr int frames_in(std::chrono::milliseconds time) { return static_cast<int>(time.count() * sample_rate / 1000); }

// What the player's tick callback needs. It runs on whatever thread renders:
// the system's sound driver, the recording thread, or the caller while a
// start is confirmed.
struct song_end_watch {
    std::atomic<std::uint16_t>* borrowed_status = nullptr;  // the caller's status word, lent for the song
    int last_tick = 0;
    std::atomic<bool> started{false};  // the player has loaded the song and counts its ticks
    std::atomic<bool> ended{false};    // its last event has been played
};

// The FluidSynth layer's state. One synthesizer for the process (each new
// one costs memory the library never gives back) with its font and output,
// and the playback: the song's player and the output, and the thread that
// renders a recording, keeps the silent clock, or lets the system's sound
// rest once a song has ended. While no song plays nothing renders and the
// thread sleeps until the next start.
//
// Three locks, always taken in this order: output_lock over FluidSynth's
// player, the audio driver and the WAV file (it is held across calls that
// wait for the sound driver's thread); render_lock over which sound driver
// may render; state_lock over what wakes the thread. The sound driver's
// thread takes render_lock while it renders, and the tick callback, which
// runs within that, state_lock.
struct synthesizer_state {
    const synth_functions* fluid = nullptr;  // the loaded library's functions, once a synthesizer is needed
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::string loaded_font;
    int loaded_font_id = -1;
    synth_output_kind chosen_kind = synth_output_kind::audio;  // what synth_choose_output took last
    synth_failure_note last_failure;                           // why the last call failed
    song_end_watch watch;

    std::mutex output_lock;
    fluid_player_t* player = nullptr;
    fluid_audio_driver_t* output = nullptr;  // the system's sound while a song plays
    wav_file recording;                      // output = file: the whole run's music
    bool tail_left = false;                  // the last song's effects may still ring
    // Used by whatever renders the song: the sound driver's thread, or the
    // holder of output_lock for a recording.
    sound_limiter limiter;
    // A stop asks the sound driver's thread for a fade, which says when it
    // is done.
    std::atomic<bool> fade_asked{false};
    std::atomic<bool> fade_done{false};

    std::mutex render_lock;
    // The sound driver that renders the song, by the number it was opened
    // with (0: none). Any other (one closed, given up, or opened too late)
    // renders silence and leaves the synthesizer alone.
    std::uintptr_t live_driver = 0;
    std::uintptr_t drivers_opened = 0;

    std::mutex state_lock;
    std::condition_variable wake;
    // Written with both locks held, so either lock reads them.
    unsigned song_number = 0;            // counts starts and stops
    bool sounding = false;               // a song plays: rendered, timed or sent to the sound driver
    clock_type::time_point song_end;     // output = silent: when the last event is due
    clock_type::time_point rendered_to;  // output = file: the time the recording has reached
    bool unpaced = false;                // output = file: rendered ahead of real time (tests)
    bool thread_started = false;

    // What a recording renders into, kept from block to block.
    std::vector<float> record_left;
    std::vector<float> record_right;
    std::vector<std::int16_t> record_samples;
};
// Made once and never destroyed: the thread may still wait on it while the
// process ends.
synthesizer_state& synthesizer = *new synthesizer_state;

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// FluidSynth's errors and warnings are kept as what the library said last
// (they can name why a font or an output failed); the rest is dropped.
void keep_fluid_message(int, const char* message, void*) { library_output_note(message); }

void silence_libraries() {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        synthesizer.fluid->fluid_set_log_function(level, level <= FLUID_WARN ? keep_fluid_message : nullptr, nullptr);
    if (synthesizer.fluid->snd_lib_error_set_handler != nullptr)
        synthesizer.fluid->snd_lib_error_set_handler(ignore_alsa_error);
}

// Loads FluidSynth on the first call; false when it is not installed.
bool create_synth() {
    if (synthesizer.synth != nullptr) return true;
    synthesizer.fluid = synth_library();
    if (synthesizer.fluid == nullptr) {
        synthesizer.last_failure = {synth_failure::synthesizer_missing, {}, {}};
        return false;
    }
    silence_libraries();
    synthesizer.settings = synthesizer.fluid->new_fluid_settings();
    if (synthesizer.settings == nullptr) {
        synthesizer.last_failure = {synth_failure::synthesizer_not_made, {}, {}};
        return false;
    }
    synthesizer.fluid->fluid_settings_setnum(synthesizer.settings, "synth.gain", default_synth_gain);
    synthesizer.fluid->fluid_settings_setnum(synthesizer.settings, "synth.sample-rate", sample_rate);
    // No rendering threads of its own.
    synthesizer.fluid->fluid_settings_setint(synthesizer.settings, "synth.cpu-cores", 1);
    synthesizer.synth = synthesizer.fluid->new_fluid_synth(synthesizer.settings);
    if (synthesizer.synth == nullptr) synthesizer.last_failure = {synth_failure::synthesizer_not_made, {}, {}};
    return synthesizer.synth != nullptr;
}

bool load_font(const char* path) {
    if (synthesizer.loaded_font == path) return true;
    if (synthesizer.loaded_font_id != -1) {
        synthesizer.fluid->fluid_synth_sfunload(synthesizer.synth, synthesizer.loaded_font_id, 1);
        synthesizer.loaded_font_id = -1;
        synthesizer.loaded_font.clear();
    }
    // FluidSynth opens the font itself, blocking: a FIFO or a terminal would
    // hold the program for ever, so only a regular file is handed over.
    if (!regular_file_readable(path)) return false;
    const int id = synthesizer.fluid->fluid_synth_sfload(synthesizer.synth, path, 1);
    if (id == FLUID_FAILED) return false;
    synthesizer.loaded_font_id = id;
    synthesizer.loaded_font = path;
    return true;
}

// The player's tick callback: the first call means the song was loaded and
// plays; the tick of the last event ends it.
int watch_song_end(void* data, int tick) {
    auto* song = static_cast<song_end_watch*>(data);
    song->started.store(true);
    if (tick >= song->last_tick && !song->ended.load()) {
        song->borrowed_status->store(0);
        song->ended.store(true);
        std::lock_guard<std::mutex> state(synthesizer.state_lock);  // so the thread cannot miss the wake-up
        synthesizer.wake.notify_all();
    }
    return FLUID_OK;
}

// Renders interleaved stereo frames as floats.
void render(std::vector<float>& samples, int frames) {
    samples.resize(static_cast<std::size_t>(frames) * wav_channels);
    synthesizer.fluid->fluid_synth_write_float(synthesizer.synth, frames, samples.data(), 0, wav_channels,
                                               samples.data(), 1, wav_channels);
}

std::int16_t to_sample(float value) {
    const float scaled = std::nearbyint(value * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Renders frames through the limiter (and a fade, when one runs) and
// records them.
void record(int frames) {
    std::vector<float>& left = synthesizer.record_left;
    std::vector<float>& right = synthesizer.record_right;
    std::vector<std::int16_t>& converted = synthesizer.record_samples;
    left.assign(static_cast<std::size_t>(frames), 0.0f);
    right.assign(static_cast<std::size_t>(frames), 0.0f);
    synthesizer.fluid->fluid_synth_write_float(synthesizer.synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    limit_sound(synthesizer.limiter, left.data(), right.data(), frames);
    converted.resize(static_cast<std::size_t>(frames) * wav_channels);
    for (std::size_t i = 0; i < left.size(); ++i) {
        converted[i * wav_channels] = to_sample(left[i]);
        converted[i * wav_channels + 1] = to_sample(right[i]);
    }
    wav_append(synthesizer.recording, converted.data(), converted.size());
}

// The system's sound is rendered here, on the sound driver's thread, so
// that it passes the limiter and a stop can fade it. The driver's number
// comes as its data.
int render_for_driver(void* number, int length, int effect_count, float* effects[], int output_count,
                      float* outputs[]) {
    for (int i = 0; i < output_count; ++i) std::fill_n(outputs[i], length, 0.0f);
    for (int i = 0; i < effect_count && effects != nullptr; ++i)
        if (effects[i] != nullptr) std::fill_n(effects[i], length, 0.0f);
    std::lock_guard<std::mutex> rendering(synthesizer.render_lock);
    if (reinterpret_cast<std::uintptr_t>(number) != synthesizer.live_driver) return FLUID_OK;
    const int result =
        synthesizer.fluid->fluid_synth_process(synthesizer.synth, length, effect_count, effects, output_count, outputs);
    if (synthesizer.fade_asked.load() && synthesizer.limiter.fade_left < 0)
        limiter_start_fade(synthesizer.limiter, frames_in(fade_time));
    if (output_count >= 2) limit_sound(synthesizer.limiter, outputs[0], outputs[1], length);
    if (limiter_faded(synthesizer.limiter)) synthesizer.fade_done.store(true);
    return result;
}

// From now on no sound driver renders the song.
void retire_sound_driver() {
    std::lock_guard<std::mutex> rendering(synthesizer.render_lock);
    synthesizer.live_driver = 0;
}

// A call into the sound system on a thread of its own, which the caller
// waits for a limited time.
struct driver_call {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool given_up = false;
    fluid_audio_driver_t* driver = nullptr;  // what an opening made
};

// Runs a call into the sound system on a thread of its own, or here where
// no thread can be made (the call then blocks as long as it takes).
template <typename work_type>
void run_apart(work_type work) {
    try {
        std::thread(work).detach();
    } catch (const std::system_error&) {
        work();
    }
}

bool finished_in_time(driver_call& call, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(call.lock);
    if (call.finished.wait_for(lock, limit, [&call] { return call.done; })) return true;
    call.given_up = true;
    return false;
}

// A new driver for the system's sound, rendering through the limiter; null
// when the sound system opened none, or none in time. One that opens too
// late is closed again by the thread that opened it.
fluid_audio_driver_t* new_sound_driver() {
    std::uintptr_t number = 0;
    {
        std::lock_guard<std::mutex> rendering(synthesizer.render_lock);
        number = ++synthesizer.drivers_opened;
        synthesizer.live_driver = number;  // its thread may render before the opening returns
    }
    auto call = std::make_shared<driver_call>();
    run_apart([call, number] {
        fluid_audio_driver_t* opened = synthesizer.fluid->new_fluid_audio_driver2(
            synthesizer.settings, render_for_driver, reinterpret_cast<void*>(number));
        std::unique_lock<std::mutex> lock(call->lock);
        if (!call->given_up) {
            call->driver = opened;
            call->done = true;
            call->finished.notify_all();
            return;
        }
        lock.unlock();
        if (opened != nullptr) synthesizer.fluid->delete_fluid_audio_driver(opened);
    });
    fluid_audio_driver_t* opened = finished_in_time(*call, driver_open_wait) ? call->driver : nullptr;
    if (opened == nullptr) retire_sound_driver();
    return opened;
}

// Closes a driver of the system's sound. One that the sound system holds
// past driver_close_wait (its thread blocked in a device that takes nothing) is
// left to close on its own, rendering silence if it ever renders again.
void close_sound_driver(fluid_audio_driver_t* driver) {
    retire_sound_driver();
    auto call = std::make_shared<driver_call>();
    run_apart([call, driver] {
        synthesizer.fluid->delete_fluid_audio_driver(driver);
        std::lock_guard<std::mutex> lock(call->lock);
        call->done = true;
        call->finished.notify_all();
    });
    finished_in_time(*call, driver_close_wait);
}

// With output_lock held: fades the sound out and lets go of the player and
// the output. The voices are silenced; the effects' tail is rendered away at
// the next start.
void fade_and_close() {
    if (synthesizer.sounding) {
        if (synthesizer.chosen_kind == synth_output_kind::file) {
            limiter_start_fade(synthesizer.limiter, frames_in(fade_time));
            record(frames_in(fade_time));
        }
        if (synthesizer.chosen_kind == synth_output_kind::audio && synthesizer.output != nullptr) {
            // The driver renders the fade in its next buffers; a driver that
            // stalls is closed all the same.
            synthesizer.fade_asked.store(true);
            const clock_type::time_point give_up = clock_type::now() + 10 * fade_time;
            while (!synthesizer.fade_done.load() && clock_type::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        synthesizer.tail_left = synthesizer.chosen_kind != synth_output_kind::silent;
    }
    if (synthesizer.player != nullptr) synthesizer.fluid->fluid_player_stop(synthesizer.player);
    if (synthesizer.output != nullptr) close_sound_driver(synthesizer.output);
    synthesizer.output = nullptr;
    if (synthesizer.player != nullptr) synthesizer.fluid->delete_fluid_player(synthesizer.player);
    synthesizer.player = nullptr;
    if (synthesizer.synth != nullptr) synthesizer.fluid->fluid_synth_system_reset(synthesizer.synth);
    limiter_reset(synthesizer.limiter);
    synthesizer.fade_asked.store(false);
    synthesizer.fade_done.store(false);
}

// With output_lock held: the song stops sounding, and the thread rests.
void stop_sounding() {
    fade_and_close();
    std::lock_guard<std::mutex> state(synthesizer.state_lock);
    synthesizer.sounding = false;
    ++synthesizer.song_number;
    synthesizer.wake.notify_all();
}

// With output_lock held and no output live: the reverb and chorus of the
// last song are rendered away, so the next one starts from silence.
void clear_tail() {
    if (!synthesizer.tail_left) return;
    synthesizer.tail_left = false;
    std::vector<float> samples;
    for (int done = 0; done < frames_in(longest_tail); done += frames_in(tail_step)) {
        render(samples, frames_in(tail_step));
        float loudest = 0;
        for (float value : samples) loudest = std::max(loudest, std::fabs(value));
        if (loudest < silent_level) return;
    }
}

// The thread's work for the song it serves, with output_lock held: records
// what is due (output = file), and ends the song when its end has come. The
// time it next has work, or max when it rests.
clock_type::time_point serve(unsigned serving) {
    if (synthesizer.song_number != serving || !synthesizer.sounding) return clock_type::time_point::max();
    const clock_type::time_point now = clock_type::now();
    switch (synthesizer.chosen_kind) {
    case synth_output_kind::file: {
        if (synthesizer.unpaced) {
            record(frames_in(longest_catch_up));
            if (!synthesizer.watch.ended.load()) return now;
            break;
        }
        const auto due = std::min(now - synthesizer.rendered_to, clock_type::duration(longest_catch_up));
        const int frames = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(due).count() *
                                            sample_rate / 1000000);
        if (frames > 0) {
            record(frames);
            synthesizer.rendered_to = now;
        }
        if (!synthesizer.watch.ended.load()) return now + render_step;
        break;
    }
    case synth_output_kind::silent:
        if (now < synthesizer.song_end) return synthesizer.song_end;
        synthesizer.watch.borrowed_status->store(0);
        break;
    case synth_output_kind::audio:
        // The tick callback wakes the thread.
        if (!synthesizer.watch.ended.load()) return clock_type::time_point::max();
        break;
    }
    stop_sounding();
    return clock_type::time_point::max();
}

// The thread: sleeps while nothing sounds, and wakes when a song starts or
// stops, when its own work is due, or when the tick callback saw the end.
void playback_thread() {
    for (;;) {
        unsigned served = 0;
        clock_type::time_point next;
        {
            std::lock_guard<std::mutex> output(synthesizer.output_lock);
            served = synthesizer.song_number;
            next = serve(served);
        }
        std::unique_lock<std::mutex> state(synthesizer.state_lock);
        const auto changed = [served] {
            return synthesizer.song_number != served || (synthesizer.sounding && synthesizer.watch.ended.load());
        };
        if (next == clock_type::time_point::max())
            synthesizer.wake.wait(state, changed);
        else
            synthesizer.wake.wait_until(state, next, changed);
    }
}

void start_thread() {
    if (synthesizer.thread_started) return;
    synthesizer.thread_started = true;
    std::thread(playback_thread).detach();
}

// With output_lock held, the player playing: renders the song's first blocks
// here (output = file records them) until the player reports the song
// loaded, or for the system's sound waits for its driver to do so. False
// when the player gave up on the song, or never reported what it rendered
// here.
bool confirm_started() {
    if (synthesizer.chosen_kind == synth_output_kind::audio) {
        // The player reports the song before it can be done with it, so
        // done is read first: done without a report is a song it gave up on,
        // done after one a short song that has already played.
        const clock_type::time_point give_up = clock_type::now() + start_wait;
        for (;;) {
            const bool done = synthesizer.fluid->fluid_player_get_status(synthesizer.player) == FLUID_PLAYER_DONE;
            if (synthesizer.watch.started.load()) return true;
            if (done) return false;
            // A sound system slow to ask for its first sound holds up the
            // report, not the song: one the player has not given up on plays.
            if (clock_type::now() >= give_up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::vector<float> samples;
    for (int done = 0; done < frames_in(start_render) && !synthesizer.watch.started.load(); done += render_block) {
        if (synthesizer.fluid->fluid_player_get_status(synthesizer.player) == FLUID_PLAYER_DONE) return false;
        if (synthesizer.chosen_kind == synth_output_kind::file)
            record(render_block);
        else
            render(samples, render_block);
    }
    return synthesizer.watch.started.load();
}
}  // namespace

synth_failure_note synth_last_failure() { return synthesizer.last_failure; }

bool synth_load_sound_font(const char* path) {
    synthesizer.last_failure = {};
    if (!create_synth()) return false;
    if (path[0] != '\0') {
        if (load_font(path)) return true;
        synthesizer.last_failure = sound_font_failure(path);
        return false;
    }
    for (const char* font : standard_sound_fonts)
        if (load_font(font)) return true;
    synthesizer.last_failure = {synth_failure::no_standard_sound_font, {}, {}};
    return false;
}

namespace {
// The system's sound, tried once through each audio system; the first that
// opens stays in the settings.
bool audio_reached() {
    for (const char* system : audio_systems) {
        synthesizer.fluid->fluid_settings_setstr(synthesizer.settings, "audio.driver", system);
        fluid_audio_driver_t* trial = new_sound_driver();
        if (trial != nullptr) {
            close_sound_driver(trial);
            return true;
        }
    }
    synthesizer.last_failure = output_failure(synth_output_kind::audio, "");
    return false;
}

// The recording: the file already open stays while the path names it (a
// restart goes on recording into it); another is opened, emptied, and
// checked to be a regular file.
bool recording_opened(const char* path) {
    if (wav_is_open_at(synthesizer.recording, path)) return true;
    const int result = wav_open(synthesizer.recording, path);
    if (result == 0) return true;
    synthesizer.last_failure = {synth_failure::output_file_unwritable, path, wav_reason(result)};
    return false;
}
}  // namespace

bool synth_choose_output(synth_output_kind kind, const char* file_path) {
    synthesizer.last_failure = {};
    if (!create_synth()) return false;
    std::lock_guard<std::mutex> output(synthesizer.output_lock);
    if (synthesizer.sounding) stop_sounding();
    synthesizer.chosen_kind = kind;
    switch (kind) {
    case synth_output_kind::silent:
        return true;
    case synth_output_kind::file:
        return recording_opened(file_path);
    case synth_output_kind::audio:
        return audio_reached();
    }
    return false;
}

bool synth_recording_stopped(synth_recording_stop& stop) {
    std::lock_guard<std::mutex> output(synthesizer.output_lock);
    const wav_file& recording = synthesizer.recording;
    if (!recording.failed) return false;
    stop = {recording.path, wav_seconds(recording), recording.failure};
    return true;
}

void synth_set_gain(double gain) {
    if (synthesizer.synth != nullptr)
        synthesizer.fluid->fluid_synth_set_gain(synthesizer.synth, static_cast<float>(gain));
}

bool synth_play(const std::uint8_t* song, std::size_t length, int last_tick, std::int64_t length_microseconds,
                std::atomic<std::uint16_t>* status) {
    synthesizer.last_failure = {};
    if (synthesizer.synth == nullptr) return false;
    start_thread();
    std::lock_guard<std::mutex> output(synthesizer.output_lock);
    stop_sounding();
    clear_tail();
    synthesizer.watch.borrowed_status = status;
    synthesizer.watch.last_tick = last_tick;
    synthesizer.watch.started.store(false);
    synthesizer.watch.ended.store(false);
    status->store(1);
    synthesizer.player = synthesizer.fluid->new_fluid_player(synthesizer.synth);
    bool started = synthesizer.player != nullptr &&
                   synthesizer.fluid->fluid_player_set_tick_callback(synthesizer.player, watch_song_end,
                                                                     &synthesizer.watch) == FLUID_OK &&
                   synthesizer.fluid->fluid_player_add_mem(synthesizer.player, song, length) == FLUID_OK;
    if (started && synthesizer.chosen_kind == synth_output_kind::audio) {
        synthesizer.output = new_sound_driver();
        if (synthesizer.output == nullptr) {
            synthesizer.last_failure = output_failure(synthesizer.chosen_kind, "");
            started = false;
        }
    }
    const clock_type::time_point begun = clock_type::now();
    started = started && synthesizer.fluid->fluid_player_play(synthesizer.player) == FLUID_OK && confirm_started();
    if (!started) {
        fade_and_close();
        status->store(0);
        return false;
    }
    std::lock_guard<std::mutex> state(synthesizer.state_lock);
    synthesizer.sounding = true;
    synthesizer.song_end = begun + std::chrono::microseconds(length_microseconds);
    synthesizer.rendered_to = clock_type::now();
    ++synthesizer.song_number;
    synthesizer.wake.notify_all();
    return true;
}

const char* synth_sound_font() { return synthesizer.loaded_font.c_str(); }

void synth_record_unpaced(bool on) {
    std::lock_guard<std::mutex> output(synthesizer.output_lock);
    synthesizer.unpaced = on;
}

void synth_stop() {
    std::lock_guard<std::mutex> output(synthesizer.output_lock);
    stop_sounding();
}
