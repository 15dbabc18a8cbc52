#include "platform/terminal/fast_clock.h"

#include <charconv>
#include <optional>
#include <string>

#include "platform/system/environment.h"

namespace {
constexpr int fastest = 1000;  // beyond this every pause rounds to nothing anyway
}

namespace {

int speed_from(const char* variable) {
    const std::optional<std::string> text = environment_value(variable);
    if (!text) return 1;
    int speed = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, speed);
    if (error != std::errc{} || stop != end || speed < 1 || speed > fastest) return 1;
    return speed;
}

}  // namespace

int fast_clock_speed() { return speed_from("QUARN_TEST_SPEED"); }

int board_time_speed() { return speed_from("QUARN_TEST_BOARD_SPEED"); }

std::optional<int> line_stall_limit_seconds() {
    if (!environment_value("QUARN_TEST_STALL_LIMIT")) return std::nullopt;
    return speed_from("QUARN_TEST_STALL_LIMIT");
}

void fast_clock::pause(std::chrono::milliseconds duration) {
    owed_ += duration;
    const std::chrono::milliseconds passed{owed_.count() / speed_};
    owed_ -= passed * speed_;
    // Even a pause that rounds to nothing is one: the terminal reads the keys
    // that came and answers a resize in it, as in a real pause.
    clock_.pause(passed);
}

void fast_clock::restart_pacing() {
    owed_ = std::chrono::milliseconds{0};
    clock_.restart_pacing();
}
