// A WAV file of 16-bit stereo samples that grows while music plays. It is
// opened once and kept for the whole run, so that every song played goes
// into the one file; its header names the samples written so far after
// every append, so the file is whole whenever the program stops. A write
// that fails (a full disk) ends the recording with the file whole up to
// there, and says why. The file is locked (an advisory lock) while it is
// open, so that a second copy of the program never records into it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct wav_file {
    int descriptor = -1;  // -1 while no file is open
    std::string path;
    std::uint64_t data_bytes = 0;  // samples written so far, in bytes
    bool failed = false;           // a write failed: nothing more is written
    int failure = 0;               // ... and the errno it failed with
};

constexpr int wav_channels = 2;
constexpr int wav_sample_rate = 44100;

// Results of wav_open beyond the system's error numbers: a name that is not
// a regular file, and a file that another program is recording into.
constexpr int wav_not_regular = -1;
constexpr int wav_in_use = -2;

// Opens the file, a regular file or a new one, without waiting on a FIFO or
// a device, locks it, empties it and writes the header of an empty
// recording. 0, or the errno of the failure or one of the results above; no
// file is open then, and one that another program records into is left as
// it is.
int wav_open(wav_file& file, const char* path);

// True when the file is open and the path still names it.
bool wav_is_open_at(const wav_file& file, const char* path);

// The reason a result of wav_open stands for, as a short text.
const char* wav_reason(int result);

// Appends interleaved left-right samples and brings the header up to date.
// After a failed write (a full disk) the rest of the run is not recorded:
// `failed` and `failure` say so, and the file holds exactly what its header
// names.
void wav_append(wav_file& file, const std::int16_t* samples, std::size_t count);

// How long the recording is so far, in seconds.
double wav_seconds(const wav_file& file);

void wav_close(wav_file& file);
