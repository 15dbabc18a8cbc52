// The operations of the MIDI driver, called by function number through the
// loaded image (music/music_state.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The driver's function numbers.
namespace midi_function {
constexpr int get_version = 0;
constexpr int set_midi_env = 1;
constexpr int set_blaster_env = 2;
constexpr int init = 3;
constexpr int terminate = 4;
constexpr int reset = 5;
constexpr int set_status_address = 7;
constexpr int prepare_output = 8;
constexpr int start_output = 9;
constexpr int stop_output = 10;
}  // namespace midi_function

// A driver serves the operations by function number for the image it is
// bound to: the result is its AX, and it may set the carry flag.
using midi_driver_function = std::uint16_t (*)(const std::uint8_t* image, std::size_t image_length, int function,
                                               const void* argument, bool& carry);
// Calls the driver with a function number. Without a loaded image nothing is
// called and the call fails: result 1, carry set.
std::uint16_t midi_call(int function, const void* argument, bool& carry);

std::uint16_t midi_get_version();                         // function 0
std::uint16_t midi_set_midi_env(const char* midi);        // function 1
std::uint16_t midi_set_blaster_env(const char* blaster);  // function 2
std::uint16_t midi_init();                                // function 3
std::uint16_t midi_terminate();                           // function 4: 1 when the driver reports failure
std::uint16_t midi_reset();                               // function 5
std::uint16_t midi_set_status_address(std::atomic<std::uint16_t>* status);  // function 7
std::uint16_t midi_prepare_output(const void* song);                        // function 8: a song_block
std::uint16_t midi_start_output();                                          // function 9
std::uint16_t midi_stop_output();                                           // function 10
