// The one loop of the byte lines, with hooks that stand for a line: the
// keys come through a pipe, the screen's size and the drawing are flags.
// What it must do for every line: a key waited for with a deadline, keys
// dropped behind the too-small notice and kept once the screen is back, a
// pause that stands still meanwhile, and a sequence whose rest came while
// the program was busy kept whole.
#include "platform/line/line_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/line/line_signals.h"

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// A line on a pipe. Behind the notice, a 'W' among the keys read stands
// for the window growing back (as NAWS comes among a caller's bytes).
class pipe_line : public line_hooks {
public:
    pipe_line() {
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
        line_wake_open();
        loop.hooks = this;
    }
    ~pipe_line() override {
        close(ends[0]);
        close(ends[1]);
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    int input() const override { return ends[0]; }
    bool too_small() const override { return small; }
    void draw() override { ++draws; }
    bool take_changes() override {
        const bool changed = size_changed;
        size_changed = false;
        return changed;
    }
    void read_keys(std::optional<key_time> arrived) override {
        std::uint8_t bytes[sizeof loop.keys.bytes];
        const ssize_t count = read(ends[0], bytes, key_stream_room(loop.keys));
        if (count > 0) key_stream_add(loop.keys, {bytes, std::size_t(count)}, arrived.value_or(steady::now()));
    }
    void drop_keys_frozen() override {
        char bytes[256];
        const ssize_t count = read(ends[0], bytes, sizeof bytes);
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == 'W') {
                small = false;
                size_changed = true;
            }
            ++dropped;
        }
    }
    [[noreturn]] void gone() override { std::abort(); }

    line_loop loop;
    int ends[2] = {-1, -1};
    bool small = false;
    bool size_changed = false;
    int draws = 0;
    int dropped = 0;
};

TEST(line_loop, a_key_wait_with_a_deadline_gives_up_then_takes_the_next_key) {
    pipe_line line;
    const auto start = steady::now();
    EXPECT_EQ(line_loop_key_until(line.loop, start + 50ms), std::nullopt);
    EXPECT_GE(steady::now() - start, 50ms);
    line.type("k");
    EXPECT_EQ(line_loop_key_until(line.loop, steady::now() + 5s), std::optional<std::uint8_t>('k'));
}

// Keys typed behind the notice are dropped, the window's return with them;
// the next key is the first typed once the screen is back.
TEST(line_loop, keys_behind_the_notice_are_dropped_and_later_ones_kept) {
    pipe_line line;
    line.small = true;
    line.type("abcW");
    std::thread later([&] {
        std::this_thread::sleep_for(50ms);
        line.type("z");
    });
    EXPECT_EQ(line_loop_next_key(line.loop), 'z');
    later.join();
    EXPECT_EQ(line.dropped, 4);
    EXPECT_GE(line.draws, 2) << "the notice, then the screen again";
}

// A pause does not run out behind the notice: its deadline moves on by the
// time the program stood still.
TEST(line_loop, a_pause_stands_still_behind_the_notice) {
    pipe_line line;
    line.small = true;
    const auto start = steady::now();
    std::thread grow([&] {
        std::this_thread::sleep_until(start + 150ms);
        line.type("W");
    });
    pause_time deadline = start + 200ms;
    line_loop_pause(line.loop, deadline);
    grow.join();
    // Frozen from the moment the loop first looks (t, a few ms, more on a
    // busy machine) to the window's return at 150 ms, then the rest of the
    // pause's 200 ms: it ends at 350 ms - t. A pause whose deadline did not
    // move would end at 200 ms; up to 50 ms for t tells the two apart.
    EXPECT_GE(steady::now() - start, 300ms);
    EXPECT_GE(deadline - start, 300ms);
}

// An arrow whose ESC was read before a busy stretch longer than the Escape
// wait, and whose rest came meanwhile, is still an arrow: the rest is read
// before the wait can settle the ESC alone, as having come by the last look.
TEST(line_loop, a_sequence_finished_while_the_program_was_busy_stays_whole) {
    pipe_line line;
    line.type("\x1b");
    EXPECT_EQ(line_loop_key_until(line.loop, steady::now() + 10ms), std::nullopt);
    line.type("[A");
    std::this_thread::sleep_for(escape_wait + 50ms);  // busy: drawing, say
    EXPECT_EQ(line_loop_next_key(line.loop), 0);
    EXPECT_EQ(line_loop_next_key(line.loop), 72) << "Up";
}

}  // namespace
