// The two blocks the music allocates, the driver's image and a song, are
// this much longer than what they hold. The driver's image uses the room to
// move its start up to a 16-byte boundary; a song never moves (it starts
// right after its block's bookkeeping) and leaves the room unused.
#pragma once

#include <cstddef>

constexpr std::size_t block_slack = 15;
