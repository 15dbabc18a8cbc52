// The page's side of the console: a display drawing the cells on the page's
// canvas as the VGA text mode shows them, keys from the page's key events,
// and pauses that sleep in the browser's event loop. The program keeps its
// blocking structure: waiting for a key or a pause hands control back to the
// browser (ASYNCIFY) and resumes when the key arrives or the time is up.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

#include "platform/console_io.h"
#include "platform/system/monotonic_clock.h"
#include "platform/vga/vga_render.h"

// Draws the cells that changed since the last frame into an RGBA picture of
// the screen and hands the page the rectangle that holds them.
class web_display : public console_display {
public:
    explicit web_display(const vga_font& font);
    void present(const screen_frame& frame) override;
    void ring_bell() override;
    // What the page shows now, for its text mirror of the screen.
    const screen_frame& shown() const { return shown_; }

private:
    const vga_font& font_;
    indexed_image indexed_;
    std::vector<std::uint8_t> rgba_;
    screen_frame shown_{};
    bool first_ = true;
};

// The one queue of key codes: the page hands each key press (or each
// character of a paste) to the program, which queues its codes here; waiting
// for one sleeps until the page says one has come.
class web_keys : public key_source {
public:
    // False when the queue has no room for all the codes: they are dropped,
    // as a full keyboard buffer drops a key.
    bool push(const std::uint8_t* codes, int count);
    std::size_t pending() const { return count_; }
    std::uint8_t next_key_code() override;

private:
    // Room for a long paste; a keyboard never comes near it.
    static constexpr std::size_t capacity = 8192;
    std::array<std::uint8_t, capacity> codes_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Pauses that keep to the same schedule as the terminal edition's clock,
// sleeping in the browser's event loop until each deadline.
class web_pause_clock : public pause_clock {
public:
    void pause(std::chrono::milliseconds duration) override;
    void restart_pacing() override { restarted_ = true; }

private:
    pause_time deadline_{};
    // The next pause counts from its start. (An empty deadline cannot say so
    // here: the page's clock begins at the page's load, so its zero lies
    // less than a pause in the past during the first moments.)
    bool restarted_ = true;
};
