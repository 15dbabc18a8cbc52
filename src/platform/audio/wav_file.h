// A WAV file of 16-bit stereo samples that grows while music plays. It is
// opened once and kept for the whole run, so that every song played goes
// into the one file; its header names the samples written so far after
// every append, so the file is whole whenever the program stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct wav_file {
    int descriptor = -1;  // -1 while no file is open
    std::string path;
    std::uint64_t data_bytes = 0;  // samples written so far, in bytes
    bool failed = false;           // a write failed: nothing more is written
};

constexpr int wav_channels = 2;
constexpr int wav_sample_rate = 44100;

// The result of wav_open for a name that is not a regular file.
constexpr int wav_not_regular = -1;

// Opens the file, a regular file or a new one, without waiting on a FIFO or
// a device, empties it and writes the header of an empty recording. 0, or
// the errno of the failure or wav_not_regular; no file is open then.
int wav_open(wav_file& file, const char* path);

// True when the file is open and the path still names it.
bool wav_is_open_at(const wav_file& file, const char* path);

// The reason a result of wav_open stands for, as a short text.
const char* wav_reason(int result);

// Appends interleaved left-right samples and brings the header up to date.
// After a failed write (a full disk) the rest of the run is not recorded.
void wav_append(wav_file& file, const std::int16_t* samples, std::size_t count);

void wav_close(wav_file& file);
