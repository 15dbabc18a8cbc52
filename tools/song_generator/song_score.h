// The shipped song, "Quarn": an A-minor tune at 128 beats a minute in the
// manner of the scene's tracker music: a sawtooth lead with an echo, a bouncing
// synth bass, a warm pad, a square-wave arpeggio and four-on-the-floor drums.
// 46 bars of 4/4, about 86 seconds.
#pragma once

#include <cstdint>
#include <vector>

#include "midi_writer.h"

constexpr int ticks_per_quarter = 480;

// The tracks of the song; end_tick receives the tick at which it ends.
std::vector<midi_track> compose_song(std::uint32_t& end_tick);
