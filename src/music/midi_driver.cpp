/*
 * Each operation passes its function number and at most one argument through midi_call to the
 * driver held in the shared music state, so the image must be loaded there first.
 */
#include "music/midi_driver.h"

#include "music/music_state.h"

namespace {
// Drops the carry flag, so its callers see the result word alone: without an image,
// midi_get_version gives 1, not 0.
std::uint16_t call(int function, const void* argument = nullptr) {
    bool carry = false;
    return midi_call(function, argument, carry);
}
}  // namespace

std::uint16_t midi_call(int function, const void* argument, bool& carry) {
    // The driver may leave the flag untouched, and a stale true would read as a failure.
    carry = false;
    if (music.driver_entry == nullptr) {
        carry = true;
        return 1;
    }
    return music.driver(music.driver_entry, music.driver_length, function, argument, carry);
}

std::uint16_t midi_get_version() { return call(midi_function::get_version); }
std::uint16_t midi_set_midi_env(const char* midi) { return call(midi_function::set_midi_env, midi); }
std::uint16_t midi_set_blaster_env(const char* blaster) { return call(midi_function::set_blaster_env, blaster); }
std::uint16_t midi_init() { return call(midi_function::init); }

std::uint16_t midi_terminate() {
    bool carry = false;
    midi_call(midi_function::terminate, nullptr, carry);
    // The carry alone decides here; the driver's result word is discarded.
    return carry ? 1 : 0;
}

std::uint16_t midi_reset() { return call(midi_function::reset); }
std::uint16_t midi_set_status_address(std::atomic<std::uint16_t>* status) {
    return call(midi_function::set_status_address, status);
}
std::uint16_t midi_prepare_output(const void* song) { return call(midi_function::prepare_output, song); }
std::uint16_t midi_start_output() { return call(midi_function::start_output); }
std::uint16_t midi_stop_output() { return call(midi_function::stop_output); }
