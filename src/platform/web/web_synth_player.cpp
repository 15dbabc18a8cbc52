// The synthesizer layer of the page: the same operations as the FluidSynth
// layer of the terminal edition, served by the page's music module, which
// runs FluidSynth compiled for the browser in an AudioWorklet. The module is
// made ready when the user first presses a key with music on (a browser
// plays sound only after a user gesture); these calls wait for it.
#include "platform/audio/synth_player.h"
#include "platform/web/page_bridge.h"

namespace {
// What the page's module is told the output is, by name.
const char* output_name(synth_output_kind kind) {
    switch (kind) {
    case synth_output_kind::audio:
        return "audio";
    case synth_output_kind::silent:
        return "silent";
    case synth_output_kind::file:
        return "file";
    }
    return "file";
}
}  // namespace

// The page's music module says nothing of why it failed.
synth_failure_note synth_last_failure() { return {}; }

bool synth_load_sound_font(const char* path) { return page_load_sound_font(path); }

bool synth_choose_output(synth_output_kind kind, const char*) { return page_choose_output(output_name(kind)); }

// The page records nothing.
bool synth_recording_stopped(synth_recording_stop&) { return false; }

void synth_set_gain(double gain) { page_set_gain(gain); }

// The page's silent output still runs the song through its player (muted),
// whose end ends the song, so the song's length is not needed for a clock.
bool synth_play(const std::uint8_t* song, std::size_t length, int last_tick, std::int64_t,
                std::atomic<std::uint16_t>* status) {
    status->store(1);
    // Without threads the atomic word is the plain 16-bit word the page writes.
    static_assert(sizeof(std::atomic<std::uint16_t>) == sizeof(std::uint16_t));
    const bool started = page_play(song, static_cast<int>(length), last_tick, reinterpret_cast<std::uint16_t*>(status));
    if (!started) status->store(0);
    return started;
}

void synth_stop() { page_stop(); }
