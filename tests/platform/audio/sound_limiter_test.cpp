#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/sound_limiter.h"

namespace {
constexpr int rate = 44100;
constexpr float pi = 3.14159265f;

// A 440 Hz tone of the given peak on both channels, one second long.
std::vector<float> tone(float peak) {
    std::vector<float> samples(rate);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = peak * std::sin(2 * pi * 440.0f * static_cast<float>(i) / rate);
    return samples;
}

float loudest(const std::vector<float>& samples, int from, int to) {
    float peak = 0;
    for (int i = from; i < to; ++i) peak = std::max(peak, std::fabs(samples[static_cast<std::size_t>(i)]));
    return peak;
}

// Quiet music passes untouched; loud music never crosses the ceiling, and
// is not squashed more than it must be.
TEST(sound_limiter, holds_peaks_below_full_scale_and_leaves_quiet_music_alone) {
    struct level_case {
        float peak;
        float expected_peak;
    };
    for (const level_case c : {level_case{0.5f, 0.5f}, level_case{0.89f, 0.89f}, level_case{1.5f, limiter_ceiling},
                               level_case{4.0f, limiter_ceiling}}) {
        SCOPED_TRACE(c.peak);
        std::vector<float> left = tone(c.peak);
        std::vector<float> right = tone(-c.peak);
        const std::vector<float> original = left;
        sound_limiter limiter;
        limit_sound(limiter, left.data(), right.data(), rate);
        EXPECT_LE(loudest(left, 0, rate), limiter_ceiling + 1e-6f);
        EXPECT_LE(loudest(right, 0, rate), limiter_ceiling + 1e-6f);
        EXPECT_NEAR(loudest(left, rate / 2, rate), c.expected_peak, 0.01f);
        if (c.peak < limiter_ceiling) {
            EXPECT_EQ(left, original);
        }
    }
}

// After a loud passage the gain comes back within a fraction of a second.
TEST(sound_limiter, lets_go_after_a_peak) {
    std::vector<float> left = tone(3.0f);
    std::vector<float> quiet = tone(0.3f);
    left.insert(left.end(), quiet.begin(), quiet.end());
    std::vector<float> right = left;
    sound_limiter limiter;
    limit_sound(limiter, left.data(), right.data(), static_cast<int>(left.size()));
    EXPECT_NEAR(loudest(left, rate + rate / 2, 2 * rate), 0.3f, 0.01f);
}

// A fade goes down to silence over its length, and stays silent.
TEST(sound_limiter, a_fade_ends_in_silence) {
    std::vector<float> left = tone(0.5f);
    std::vector<float> right = left;
    sound_limiter limiter;
    constexpr int fade = rate / 100;
    limit_sound(limiter, left.data(), right.data(), 1000);
    limiter_start_fade(limiter, fade);
    EXPECT_FALSE(limiter_faded(limiter));
    limit_sound(limiter, left.data() + 1000, right.data() + 1000, rate - 1000);
    EXPECT_TRUE(limiter_faded(limiter));
    EXPECT_GT(loudest(left, 1000, 1000 + fade / 4), 0.3f);
    EXPECT_LT(loudest(left, 1000 + fade - fade / 10, 1000 + fade), 0.06f);
    EXPECT_EQ(loudest(left, 1000 + fade - 1, rate), 0.0f) << "the fade's last frame is silent";
    limiter_reset(limiter);
    EXPECT_FALSE(limiter_faded(limiter));
}
}  // namespace
