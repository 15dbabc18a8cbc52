// The operations of the MIDI driver, called by function number through
// midi_driver_entry.
#pragma once

#include <atomic>
#include <cstdint>

// Written only by the driver once its address is registered: nonzero while a
// song plays, 0 when it has ended.
extern std::atomic<std::uint16_t> midi_status;

std::uint16_t midi_get_version();                        // function 0
std::uint16_t midi_set_midi_env(const char* midi);       // function 1
std::uint16_t midi_set_blaster_env(const char* blaster); // function 2
std::uint16_t midi_init();                               // function 3
std::uint16_t midi_terminate();                          // function 4: 1 when the driver reports failure
std::uint16_t midi_reset();                              // function 5
std::uint16_t midi_set_status_address(std::atomic<std::uint16_t>* status); // function 7
std::uint16_t midi_prepare_output(const void* song);     // function 8: a song_block
std::uint16_t midi_start_output();                       // function 9
std::uint16_t midi_stop_output();                        // function 10
