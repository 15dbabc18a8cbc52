// Our own MIDI driver behind the operations of music/midi_driver.h: it reads
// its description from the image (music/driver_description.h) and plays
// through the FluidSynth layer. No byte of the image is ever executed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::uint16_t substitute_driver(const std::uint8_t* image, std::size_t image_length, int function, const void* argument,
                                bool& carry);

// The exit status of a run whose recording stopped (output = file, a write
// failed) and that would otherwise have ended with 0.
constexpr int exit_recording_stopped = 6;

// The line that reports a recording stopped by a failed write: which file,
// how far it got and why, as "The recording quarn.wav stopped after 1.73 s
// of music: No space left on device. What it holds until then plays." Empty
// while the recording goes on, or when there is none.
std::string stopped_recording_line();
