// Our own MIDI driver behind the operations of music/midi_driver.h: it reads
// its description from the image (music/driver_description.h) and plays
// through the FluidSynth layer. No byte of the image is ever executed.
#pragma once

#include <cstddef>
#include <cstdint>

std::uint16_t substitute_driver(const std::uint8_t* image, std::size_t image_length, int function,
                                const void* argument, bool& carry);
