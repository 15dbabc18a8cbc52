// The sound of a WAV file (RIFF, 16-bit PCM) or of a headerless stream of
// 16-bit little-endian samples, as the tests and the tools look at it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct wav_sound {
    int channels = 0;
    int rate = 0;                       // frames per second
    std::vector<std::int16_t> samples;  // interleaved, one per channel a frame
    // The file's header names every byte of it: the RIFF size is the file's
    // less 8, and the data chunk's size is that of the samples that follow
    // it, to the end of the file. A recording that was closed has it so; one
    // still being written, or cut short, may not.
    bool sizes_complete = false;

    // A WAV of 16-bit PCM was found, with its data chunk.
    bool holds_samples() const { return channels > 0 && rate > 0; }
    std::size_t frames() const { return holds_samples() ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    std::chrono::duration<double> length() const {
        return std::chrono::duration<double>(holds_samples() ? double(frames()) / rate : 0.0);
    }
};

// The bytes of a WAV file: nothing (holds_samples() false) unless it is RIFF
// WAVE with a 16-bit PCM format chunk before its data chunk. A data chunk
// whose size was never filled in (0, or more than the file holds) runs to
// the end of the file.
wav_sound wav_from_bytes(std::string_view bytes);
wav_sound read_wav(const std::string& path);  // an unreadable file holds nothing

// Headerless 16-bit little-endian samples, as a raw recording holds them.
wav_sound raw_sound(std::string_view bytes, int channels, int rate);

// The frame nearest to a time: a time made from a count of frames comes back
// to that count, where cutting off the fraction may give the frame before.
std::size_t frame_at(const wav_sound& sound, std::chrono::duration<double> time);

// The largest magnitude of the samples from one time to another (to the end
// of the sound at most), and of all of them.
int loudest_sample(const wav_sound& sound, std::chrono::duration<double> from, std::chrono::duration<double> to);
int loudest_sample(const wav_sound& sound);

// Whether any sample stands at full scale, either way.
bool reaches_full_scale(const wav_sound& sound);
