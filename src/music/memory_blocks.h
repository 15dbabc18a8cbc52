// The two blocks the music allocates, the driver's image and a song, are
// this much longer than what they hold: room to move the start up to a
// 16-byte boundary, as the driver's image is.
#pragma once

#include <cstddef>

constexpr std::size_t block_slack = 15;
