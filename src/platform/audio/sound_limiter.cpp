#include "platform/audio/sound_limiter.h"

#include <algorithm>
#include <cmath>

void limit_sound(sound_limiter& limiter, float* left, float* right, int frames) {
    for (int i = 0; i < frames; ++i) {
        // The gain falls at once to hold a peak and rises again slowly, so
        // nothing crosses the ceiling and quiet music passes untouched.
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        limiter.envelope = std::max(peak, limiter.envelope * limiter_release);
        float gain = limiter.envelope > limiter_ceiling ? limiter_ceiling / limiter.envelope : 1.0f;
        if (limiter.fade_left >= 0) {
            // Counted down first, so that the fade's own last frame is
            // silent: a recording stopped by it ends on silence.
            if (limiter.fade_left > 0) --limiter.fade_left;
            gain *= static_cast<float>(limiter.fade_left) / static_cast<float>(limiter.fade_length);
        }
        left[i] *= gain;
        right[i] *= gain;
    }
}

void limiter_start_fade(sound_limiter& limiter, int fade_frames) {
    limiter.fade_left = std::max(fade_frames, 1);
    limiter.fade_length = limiter.fade_left;
}

bool limiter_faded(const sound_limiter& limiter) { return limiter.fade_left == 0; }

void limiter_reset(sound_limiter& limiter) { limiter = sound_limiter{}; }
