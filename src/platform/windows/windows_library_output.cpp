// What the libraries behind the music say, on Windows: the system's MIDI
// output prints nothing, so standard error is left as it is; what the
// music layer notes is kept as the last line said.
#include "platform/audio/library_output.h"
#include "platform/audio/library_line.h"

#include <mutex>

namespace {
std::mutex recent_lock;
std::string recent;
}  // namespace

void library_output_capture_start() {}
void library_output_capture_stop() {}

void library_output_note(std::string_view message) {
    std::string line = library_line_cleaned(message);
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
