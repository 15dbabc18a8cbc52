// The last step before the sound leaves the program: a limiter that keeps
// loud passages below full scale (General MIDI songs played fortissimo on
// many channels add up to more than full scale at any gain that leaves quiet
// songs audible), and the fade of a stop.
#pragma once

struct sound_limiter {
    float envelope = 0.0f;  // the recent peak, falling off slowly
    int fade_left = -1;     // frames of a fade still to go; -1 while none runs
    int fade_length = 1;    // frames of the whole fade
};

// Where the limiter holds peaks: about -0.9 dBFS.
constexpr float limiter_ceiling = 0.9f;
// How fast the limiter lets go after a peak, per frame: about 100 ms to
// come back up.
constexpr float limiter_release = 0.99977f;

// Limits and fades frames of two channels in place.
void limit_sound(sound_limiter& limiter, float* left, float* right, int frames);

// Starts a fade to silence over fade_frames; from its end on only silence
// comes out, until limiter_reset.
void limiter_start_fade(sound_limiter& limiter, int fade_frames);

// True once a started fade has reached silence.
bool limiter_faded(const sound_limiter& limiter);

void limiter_reset(sound_limiter& limiter);
