// Finding a sound driver's file and reading it whole into memory, with the
// image on a 16-byte boundary.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t driver_path_size = 100;         // the candidate path and its zero
constexpr std::uint32_t largest_driver_file = 65535;  // the image is read in one read of a 16-bit count

// A driver's image read whole into memory; all null and 0 after a failure.
struct loaded_driver {
    std::uint8_t* image = nullptr;  // on a 16-byte boundary
    std::size_t length = 0;         // of the image, so that nothing reading it runs past its end
    std::uint8_t* block = nullptr;  // the allocated block, the image up to 15 bytes into it;
                                    // the caller releases it with std::free
};

// Looks for name under the directory in "SOUND" (its "/DRV/" subdirectory),
// then in the current directory, and loads it. After a failure a message has
// been printed, except after a failed read.
loaded_driver load_driver(const char* name);

// The path of the driver file that load_driver found last (empty before),
// for the lines that say what is wrong with it.
const char* driver_file_path();
// Forgets it, as before the first load.
void forget_driver_file();
