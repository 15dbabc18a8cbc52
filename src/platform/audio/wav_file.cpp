#include "platform/audio/wav_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/descriptor_write.h"

namespace {
constexpr std::size_t header_size = 44;
constexpr int bits_per_sample = 16;
constexpr int bytes_per_frame = wav_channels * bits_per_sample / 8;
// The header's sizes are 32-bit: a recording stops short of 4 GiB (some
// six and a half hours).
constexpr std::uint64_t largest_data = 0xFFFFFFFFull - header_size;

void put_little_endian(std::uint8_t* at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The RIFF header of a PCM recording with the given number of data bytes.
void make_header(std::uint8_t (&header)[header_size], std::uint32_t data_bytes) {
    std::memcpy(header, "RIFF", 4);
    put_little_endian(header + 4, static_cast<std::uint32_t>(header_size - 8) + data_bytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_little_endian(header + 16, 16, 4);  // the format chunk's size
    put_little_endian(header + 20, 1, 2);   // PCM
    put_little_endian(header + 22, wav_channels, 2);
    put_little_endian(header + 24, wav_sample_rate, 4);
    put_little_endian(header + 28, wav_sample_rate * bytes_per_frame, 4);
    put_little_endian(header + 32, bytes_per_frame, 2);
    put_little_endian(header + 34, bits_per_sample, 2);
    std::memcpy(header + 36, "data", 4);
    put_little_endian(header + 40, data_bytes, 4);
}

bool write_header(const wav_file& file) {
    std::uint8_t header[header_size];
    make_header(header, static_cast<std::uint32_t>(file.data_bytes));
    return write_all_at(file.descriptor, header, sizeof header, 0) == 0;
}
}  // namespace

namespace {
// After a failed write: nothing more is written, and what the header does
// not name (a part of the samples that failed) is cut off, so the file is a
// whole recording of what came before.
void stop_recording(wav_file& file, int error) {
    file.failed = true;
    file.failure = error;
    [[maybe_unused]] const int cut = ftruncate(file.descriptor, static_cast<off_t>(header_size + file.data_bytes));
}
}  // namespace

int wav_open(wav_file& file, const char* path) {
    wav_close(file);
    // Non-blocking, so that a FIFO or a device never holds the program.
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        const int error = errno;
        struct stat status;
        // A FIFO without a reader refuses a non-blocking writer.
        if (error == ENXIO && stat(path, &status) == 0 && !S_ISREG(status.st_mode)) return wav_not_regular;
        return error;
    }
    struct stat status;
    int error = 0;
    if (fstat(descriptor, &status) != 0)
        error = errno;  // NOLINT(bugprone-branch-clone): each failing step keeps its own errno
    else if (!S_ISREG(status.st_mode))
        error = wav_not_regular;
    else if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)  // before anything is changed
        error = errno == EWOULDBLOCK ? wav_in_use : errno;
    else if (ftruncate(descriptor, 0) != 0)
        error = errno;
    if (error != 0) {
        close(descriptor);
        return error;
    }
    file.descriptor = descriptor;
    file.path = path;
    file.data_bytes = 0;
    file.failed = false;
    file.failure = 0;
    if (!write_header(file)) {
        error = errno != 0 ? errno : EIO;
        wav_close(file);
        return error;
    }
    return 0;
}

bool wav_is_open_at(const wav_file& file, const char* path) {
    struct stat open_file;
    struct stat named;
    return file.descriptor >= 0 && fstat(file.descriptor, &open_file) == 0 && stat(path, &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

const char* wav_reason(int result) {
    switch (result) {
    case wav_not_regular:
        return "Not a regular file";
    case wav_in_use:
        return "Another copy of the program is recording into it";
    default:
        return std::strerror(result);
    }
}

void wav_append(wav_file& file, const std::int16_t* samples, std::size_t count) {
    if (file.descriptor < 0 || file.failed || count == 0) return;
    const std::uint64_t bytes = count * sizeof(std::int16_t);
    if (file.data_bytes + bytes > largest_data) return;
    // Samples are written in the file's little-endian order, as they stand on
    // the machines this program runs on.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are written as they stand in memory");
    int error = write_all_at(file.descriptor, samples, bytes, header_size + file.data_bytes);
    if (error == 0) {
        file.data_bytes += bytes;
        if (write_header(file)) return;
        error = errno != 0 ? errno : EIO;
        file.data_bytes -= bytes;  // the header still names the samples before these
    }
    stop_recording(file, error);
}

double wav_seconds(const wav_file& file) {
    return static_cast<double>(file.data_bytes) / (bytes_per_frame * wav_sample_rate);
}

void wav_close(wav_file& file) {
    if (file.descriptor >= 0) close(file.descriptor);
    file = wav_file{};
}
