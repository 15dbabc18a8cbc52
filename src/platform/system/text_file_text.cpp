// The application files' writer where it is the same on every system: what
// a text file will hold (the text as DOS writes it in text mode, every line
// feed as carriage return and line feed), the reasons in words, and the end
// of a file, finished or abandoned.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/system/system_files.h"
#include "platform/system/text_file_writer.h"

namespace {
void forget(text_file& file) {
    if (file.directory >= 0) text_file_release_directory(file.directory);
    file.open = false;
    file.directory = -1;
    file.name.clear();
    file.text.clear();
    file.keep_mode = false;
}
}  // namespace

bool text_file_is_open(const text_file& file) { return file.open; }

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
    for (std::size_t i = 0; i + 1 < formatted.size(); ++i) {  // the text without its terminating zero
        if (formatted[i] == '\n') file.text.push_back('\r');
        file.text.push_back(formatted[i]);
    }
}

const char* text_file_reason(int result) {
    switch (result) {
    case text_file_symbolic_link:
        return "Is a symbolic link";
    case text_file_fifo:
        return "Is a FIFO";
    case text_file_device:
        return "Is a device";
    case text_file_not_regular:
        return "Not a regular file";
    default:
        return system_error_text(result);
    }
}

int text_file_finish(text_file& file) {
    if (!text_file_is_open(file)) return EBADF;
    const int error = text_file_put_in_place(file);
    forget(file);
    return error;
}

void text_file_abandon(text_file& file) {
    if (!text_file_is_open(file)) return;
    forget(file);
}
