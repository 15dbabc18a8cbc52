#include "platform/text_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
// Writes all bytes, going on after partial writes. 0, or the errno.
int write_fully(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // A regular file never takes nothing without saying why; do not spin.
        if (written == 0) return EIO;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

void forget(text_file& file) {
    file.descriptor = -1;
    file.path.clear();
    file.text.clear();
}

// After a failure: the file must not look complete, so it goes back to empty.
void close_emptied(text_file& file) {
    // Best effort: the failure that brought us here is the one reported.
    [[maybe_unused]] const int emptied = ftruncate(file.descriptor, 0);
    close(file.descriptor);
    forget(file);
}
}  // namespace

int text_file_create(text_file& file, const char* path) {
    text_file_abandon(file);
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return errno;
    file.descriptor = descriptor;
    file.path = path;
    return 0;
}

bool text_file_is_open(const text_file& file) { return file.descriptor >= 0; }

void text_file_print(text_file& file, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::vector<char> formatted(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(formatted.data(), formatted.size(), format, arguments);
    va_end(arguments);
    for (int i = 0; i < length; ++i) {
        if (formatted[i] == '\n') file.text.push_back('\r');
        file.text.push_back(formatted[i]);
    }
}

int text_file_finish(text_file& file) {
    if (!text_file_is_open(file)) return EBADF;
    int error = write_fully(file.descriptor, file.text);
    if (error == 0 && fsync(file.descriptor) != 0) error = errno;
    if (error != 0) {
        close_emptied(file);
        return error;
    }
    const std::string path = file.path;
    const int closed = close(file.descriptor);
    forget(file);
    if (closed == 0) return 0;
    // The descriptor is gone whatever close answered; empty the file by name.
    error = errno;
    [[maybe_unused]] const int emptied = truncate(path.c_str(), 0);
    return error;
}

void text_file_abandon(text_file& file) {
    if (!text_file_is_open(file)) return;
    close(file.descriptor);
    forget(file);
}
