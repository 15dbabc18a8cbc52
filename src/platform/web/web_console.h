// The page's side of the console: a display drawing the cells on the page's
// canvas as the VGA text mode shows them, keys from the page's key events,
// and pauses that sleep in the browser's event loop. The program keeps its
// blocking structure: waiting for a key or a pause hands control back to the
// browser (ASYNCIFY) and resumes when the key arrives or the time is up.
#pragma once

#include <chrono>

#include "platform/console_io.h"
#include "platform/system/monotonic_clock.h"
#include "vga_render.h"

// Draws the cells that changed since the last frame into an RGBA picture of
// the screen and hands the page the rectangle that holds them.
class web_display : public console_display {
public:
    explicit web_display(const vga_font& font);
    void present(const screen_frame& frame) override;
    void ring_bell() override;

private:
    const vga_font& font_;
    indexed_image indexed_;
    std::vector<std::uint8_t> rgba_;
    screen_frame shown_{};
    bool first_ = true;
};

// Key codes queued by the page's key handler; waiting for one sleeps until
// the page has one.
class web_keys : public key_source {
public:
    std::uint8_t next_key_code() override;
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
