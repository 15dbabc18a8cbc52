// Finding a sound driver's file and reading it whole into memory, with the
// image on a 16-byte boundary.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t driver_path_size = 100;       // the candidate path and its zero
constexpr std::uint32_t largest_driver_file = 65535; // the image is read in one read of a 16-bit count

// Looks for name under the directory in "SOUND" (its "/DRV/" subdirectory),
// then in the current directory, and loads it. The result is the image, or
// null after a failure (a message has then been printed, except after a
// failed read). The allocated block, which holds the image and up to 15 bytes
// in front of it, goes to block_out (null unless the image was loaded); the
// caller releases it with std::free. length_out receives the image's length,
// so that nothing reading the image runs past its end.
std::uint8_t* load_driver(const char* name, std::uint8_t** block_out, std::size_t* length_out);

// The path of the driver file that load_driver found last (empty before),
// for the lines that say what is wrong with it.
const char* driver_file_path();
