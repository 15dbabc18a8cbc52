// The one loop of a byte line's console, under the terminal edition and the
// door alike: waiting for a key, pausing, standing still behind the
// too-small notice, and taking the bytes that are already there before the
// Escape wait settles anything. What differs between the lines comes in
// through the hooks: how bytes are read (the telnet filter on a caller's
// line), what a signal or a new size asks for, the door's limits, and what
// ends the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/console_io.h"
#include "platform/line/key_decoder.h"
#include "platform/system/monotonic_clock.h"

class line_hooks {
public:
    virtual ~line_hooks() = default;

    // The descriptor the keys come on.
    virtual int input() const = 0;
    // The screen is smaller than the program's view: it stands still.
    virtual bool too_small() const = 0;
    // Brings the line up to date with the latest frame, or the notice.
    virtual void draw() = 0;
    // Acts on what signals and the line asked for meanwhile (a new size, a
    // repaint); true when the screen is to be drawn again. An ending signal
    // ends the program here.
    virtual bool take_changes() = 0;
    // Reads what came into the loop's key stream (as much as it has room
    // for). `arrived`: the bytes were already there when the program came
    // to look, and arrived by then at the latest.
    virtual void read_keys(std::optional<key_time> arrived) = 0;
    // Reads and drops what came while the screen is too small; Ctrl+C among
    // it ends the program.
    virtual void drop_keys_frozen() = 0;
    // The line failed under a wait: the program ends.
    [[noreturn]] virtual void gone() = 0;

    // The door's limits: checked at every turn of a wait (an ending limit
    // ends the program), and the next time one is due, which no wait
    // passes. None for the terminal.
    virtual void check_limits(key_time /*now*/) {}
    virtual std::optional<key_time> next_limit() const { return std::nullopt; }
    // A turn while frozen behind the notice (the door drops the keys taken
    // before it too).
    virtual void frozen_turn() {}
    // Before the key stream is asked for a key: bytes held back for want of
    // room go in.
    virtual void top_up(key_time /*now*/) {}
    // A key was taken from the stream.
    virtual void key_taken() {}
};

struct line_loop {
    line_hooks* hooks = nullptr;
    key_stream keys;
    // The line was last watched for keys until then: bytes found waiting
    // later came after it.
    key_time watched_until{};
};

// The next key code; waits for it as long as it takes (the hooks end the
// program where it must end).
std::uint8_t line_loop_next_key(line_loop& loop);

// The next key code, or nothing once `until` has passed without one.
std::optional<std::uint8_t> line_loop_key_until(line_loop& loop, key_time until);

// Waits until the deadline, reading keys meanwhile (so that each is stamped
// with the time it arrived) and keeping the screen up to date. Time spent
// frozen behind the notice moves the deadline on.
void line_loop_pause(line_loop& loop, pause_time& deadline);

// While the screen is too small the program stands still behind the
// notice: no pause runs out, keys typed are dropped, Ctrl+C ends it.
// Returns how long it stood still.
std::chrono::nanoseconds line_loop_freeze(line_loop& loop);

// Bytes that reached the line while the program was busy belong after the
// ones already taken: they are read before the Escape wait can settle a
// sequence whose rest had only not been read yet.
void line_loop_take_bytes_already_there(line_loop& loop);

// Waits for the line's bytes, a signal or `until` (for ever without it, and
// never past the next limit), and reads the bytes when `keys_wanted`.
void line_loop_wait(line_loop& loop, std::optional<key_time> until, bool keys_wanted);

// The console's display over the line's own drawing: its frames and its
// bell, while the line is the program's.
class line_loop_display : public console_display {
public:
    line_loop_display(bool (*is_open)(), void (*show)(const screen_frame&), void (*ring)())
        : is_open_(is_open), present_(show), ring_(ring) {}
    void present(const screen_frame& frame) override {
        if (is_open_()) present_(frame);
    }
    void ring_bell() override {
        if (is_open_()) ring_();
    }

private:
    bool (*is_open_)();
    void (*present_)(const screen_frame&);
    void (*ring_)();
};

// The loop as the console's keys.
class line_loop_keyboard : public key_source {
public:
    explicit line_loop_keyboard(line_loop& loop) : loop_(loop) {}
    std::uint8_t next_key_code() override { return line_loop_next_key(loop_); }

private:
    line_loop& loop_;
};

// The loop as the console's pauses, while `is_open` says the line is the
// program's; the monotonic clock's pauses before and after.
class line_loop_pause_clock : public pause_clock {
public:
    line_loop_pause_clock(line_loop& loop, bool (*is_open)()) : loop_(loop), is_open_(is_open) {}
    void pause(std::chrono::milliseconds duration) override;
    void restart_pacing() override { deadline_ = {}; }

private:
    line_loop& loop_;
    bool (*is_open_)();
    pause_time deadline_{};
    monotonic_pause_clock fallback_;
};

// A line's console: its display, and its keys and pauses from its loop.
struct line_loop_console {
    line_loop_console(line_loop& loop, bool (*is_open)(), void (*show)(const screen_frame&), void (*ring)())
        : display(is_open, show, ring), keyboard(loop), clock(loop, is_open) {}
    line_loop_display display;
    line_loop_keyboard keyboard;
    line_loop_pause_clock clock;
};
