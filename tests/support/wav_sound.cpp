/*
 * Turns WAV files and raw sample streams into a wav_sound and measures its loudness over time.
 * read_wav loads a file and hands it to wav_from_bytes, which walks the chunks until it meets the
 * data. Both that parser and raw_sound decode through samples_of. A rejected file comes back as a
 * default wav_sound, with zero channels and rate.
 */
#include "support/wav_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {
constexpr std::size_t riff_header = 12;  // "RIFF", its size, "WAVE"
constexpr std::size_t chunk_header = 8;  // its name and its size
constexpr std::size_t pcm_format_size = 16;
constexpr std::uint32_t pcm = 1;
constexpr std::uint32_t sample_bits = 16;

// Goes from the highest byte down: 0x44 0xAC gives 0xAC, then 0xAC44, which is 44100. The caller
// makes sure that count bytes exist at that position.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::vector<std::int16_t> samples_of(std::string_view bytes) {
    // An odd last byte, as from a recording cut inside a sample, is dropped.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(little_endian(bytes, 2 * i, 2));
    return samples;
}
}  // namespace

wav_sound wav_from_bytes(std::string_view bytes) {
    wav_sound sound;
    if (bytes.size() < riff_header || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return sound;
    bool pcm_16 = false;
    int channels = 0;
    int rate = 0;
    for (std::size_t at = riff_header; at + chunk_header <= bytes.size();) {
        const std::string_view name = bytes.substr(at, 4);
        const std::size_t size = little_endian(bytes, at + 4, 4);
        const std::size_t body = at + chunk_header;
        const std::size_t left = bytes.size() - body;
        // The minimum of 16 bytes covers the furthest field read, the sample width in bytes 14 and
        // 15.
        if (name == "fmt " && size >= pcm_format_size && size <= left) {
            pcm_16 = little_endian(bytes, body, 2) == pcm && little_endian(bytes, body + 14, 2) == sample_bits;
            channels = static_cast<int>(little_endian(bytes, body + 2, 2));
            rate = static_cast<int>(little_endian(bytes, body + 4, 4));
        } else if (name == "data") {
            // sound has not been filled in yet, so holds_samples() is false for the caller.
            if (!pcm_16 || channels < 1 || rate < 1) return sound;
            sound.channels = channels;
            sound.rate = rate;
            // Compared before the size is replaced below, so a file read by that fallback counts
            // as incomplete unless its data is really empty.
            sound.sizes_complete = size == left && little_endian(bytes, 4, 4) == bytes.size() - 8;
            sound.samples = samples_of(bytes.substr(body, size == 0 || size > left ? left : size));
            return sound;
        }
        // RIFF pads chunks to an even length: a body at 20 with size 5 puts the next header at 26.
        at = body + size + (size & 1);
    }
    return sound;
}

wav_sound read_wav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return wav_from_bytes(bytes);
}

wav_sound raw_sound(std::string_view bytes, int channels, int rate) {
    wav_sound sound;
    sound.channels = channels;
    sound.rate = rate;
    sound.samples = samples_of(bytes);
    return sound;
}

std::size_t frame_at(const wav_sound& sound, std::chrono::duration<double> time) {
    // 0.29 s at a rate of 100 multiplies to just under 29, and rounding gives 29 rather than 28.
    // Negative times give frame 0.
    return static_cast<std::size_t>(std::lround(std::max(0.0, time.count()) * sound.rate));
}

int loudest_sample(const wav_sound& sound, std::chrono::duration<double> from, std::chrono::duration<double> to) {
    const auto channels = static_cast<std::size_t>(sound.channels);
    // Times become frames, then sample indexes: 0.5 s of stereo at 8000 is frame 4000, index 8000.
    // The frame at the end time is left out.
    const std::size_t first = std::min(sound.samples.size(), frame_at(sound, from) * channels);
    const std::size_t last = std::min(sound.samples.size(), frame_at(sound, to) * channels);
    int loudest = 0;
    // Widened to int because the magnitude of -32768 does not fit in 16 bits.
    for (std::size_t i = first; i < last; ++i) loudest = std::max(loudest, std::abs(int{sound.samples[i]}));
    return loudest;
}

int loudest_sample(const wav_sound& sound) {
    int loudest = 0;
    for (const std::int16_t sample : sound.samples) loudest = std::max(loudest, std::abs(int{sample}));
    return loudest;
}

bool reaches_full_scale(const wav_sound& sound) {
    return std::any_of(sound.samples.begin(), sound.samples.end(),
                       [](std::int16_t sample) { return sample == 32767 || sample == -32768; });
}
