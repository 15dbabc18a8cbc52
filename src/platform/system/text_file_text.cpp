// What a text file will hold, the same on every system: the text as DOS
// writes it in text mode, every line feed as carriage return and line feed.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/system/text_file_writer.h"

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
