#include "platform/audio/synth_failures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/file_search.h"

namespace {
// A SoundFont 2 file is a RIFF file of form "sfbk"; FluidSynth also reads
// DLS files, of form "DLS ", through libinstpatch.
constexpr std::size_t riff_header_size = 12;
constexpr const char* sound_font_forms[] = {"sfbk", "DLS "};

bool has_sound_font_header(int fd) {
    unsigned char header[riff_header_size];
    std::size_t got = 0;
    if (read_file(fd, header, sizeof header, got) != 0 || got != sizeof header) return false;
    if (std::memcmp(header, "RIFF", 4) != 0) return false;
    for (const char* form : sound_font_forms)
        if (std::memcmp(header + 8, form, 4) == 0) return true;
    return false;
}
}  // namespace

synth_failure_note sound_font_failure(const char* path) {
    struct stat status {};
    if (stat(path, &status) != 0) return {synth_failure::sound_font_unopenable, path, std::strerror(errno)};
    if (S_ISDIR(status.st_mode)) return {synth_failure::sound_font_directory, path, {}};
    // Non-blocking, so that a FIFO with no writer cannot hold the program.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {synth_failure::sound_font_unopenable, path, std::strerror(errno)};
    const bool looks_right = S_ISREG(status.st_mode) && has_sound_font_header(fd);
    close(fd);
    // Looking right, it was FluidSynth that refused it: its words are the reason.
    return {looks_right ? synth_failure::sound_font_refused : synth_failure::sound_font_not_a_sound_font, path, {}};
}

synth_failure_note output_failure(synth_output_kind kind, const char* file_path) {
    switch (kind) {
    case synth_output_kind::audio:
        return {synth_failure::no_audio_output, "PulseAudio, ALSA", "output = silent or output = file PATH"};
    case synth_output_kind::silent:
        return {};  // what the library said stands
    case synth_output_kind::file:
        break;
    }
    struct stat status {};
    const bool existed = stat(file_path, &status) == 0;
    const int fd = open(file_path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return {synth_failure::output_file_unwritable, file_path, std::strerror(errno)};
    close(fd);
    if (!existed) unlink(file_path);
    return {synth_failure::output_file_unwritable, file_path, {}};  // the library's words as the reason
}
