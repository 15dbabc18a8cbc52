// What the libraries behind the music say, on Windows: the system's MIDI
// output prints nothing, so standard error is left as it is; what the
// music layer notes is kept as the last line said.
#include "platform/audio/library_output.h"

#include <mutex>

namespace {
constexpr std::size_t longest_line = 300;  // as the terminal edition cuts them

std::mutex recent_lock;
std::string recent;

// The line as the terminal edition keeps one: tabs as blanks, other control
// bytes and non-ASCII as "?", without the blanks around it, at most
// longest_line bytes.
std::string cleaned(std::string_view text) {
    std::string line;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (line.size() == longest_line) break;
        line += byte == '\t' ? ' ' : (byte < 0x20 || byte >= 0x7F) ? '?' : c;
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    line.erase(line.find_last_not_of(' ') + 1);
    return line.substr(first);
}
}  // namespace

void library_output_capture_start() {}
void library_output_capture_stop() {}

void library_output_note(std::string_view message) {
    std::string line = cleaned(message);
    if (line.empty()) return;
    const std::lock_guard<std::mutex> held(recent_lock);
    recent = std::move(line);
}

std::string library_output_recent() {
    const std::lock_guard<std::mutex> held(recent_lock);
    return recent;
}

void library_output_forget_recent() {
    const std::lock_guard<std::mutex> held(recent_lock);
    recent.clear();
}

void library_output_discard() {}

void library_output_take_glib_log(void*) {}
