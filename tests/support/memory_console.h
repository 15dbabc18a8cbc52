// The console with nothing real behind it, on which the unit tests, the fuzz
// targets and the screenshot tool run the program: an in-memory display that
// keeps the frames it is shown, a key script, and a virtual clock that records
// each pause together with the frame visible at that moment. Nothing waits
// for real.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console_io.h"

// Thrown by the key script when it has no more keys to give.
struct keys_exhausted {};

// How much of what it sees a part of the console keeps: everything, or only
// the latest frame and the sum of the pauses, for runs that show hundreds of
// thousands of frames.
enum class history { kept, latest_only };

class memory_display : public console_display {
public:
    explicit memory_display(history how = history::kept) : keep(how) {}
    void present(const screen_frame& frame) override;
    void ring_bell() override { ++bells; }
    // The frame the display shows now: all blank before the first present.
    const screen_frame& shown() const { return latest; }

    std::vector<screen_frame> frames;  // every frame presented, in order, when kept
    long presents = 0;
    int bells = 0;

private:
    history keep;
    screen_frame latest{};
};

class scripted_keys : public key_source {
public:
    std::uint8_t next_key_code() override;
    void add(const std::string& codes);  // bytes taken as key codes
    void add_code(std::uint8_t code) { pending.push_back(code); }
    void add_extended(std::uint8_t scan_code);  // 0 then the scan code

    std::deque<std::uint8_t> pending;
    int reads = 0;
    // Called with each code as the program takes it, before it gets it.
    std::function<void(std::uint8_t code)> on_read;
};

struct recorded_pause {
    std::chrono::milliseconds duration;
    screen_frame frame;  // what the display showed during the pause
};

class virtual_clock : public pause_clock {
public:
    explicit virtual_clock(const memory_display& shown, history how = history::kept) : display(shown), keep(how) {}
    void pause(std::chrono::milliseconds duration) override;
    void restart_pacing() override { ++pacing_restarts; }
    std::chrono::milliseconds total() const { return paused; }

    std::vector<recorded_pause> pauses;  // when kept
    int pacing_restarts = 0;

private:
    const memory_display& display;
    history keep;
    std::chrono::milliseconds paused{0};
};

// Everything together, attached to the program's console on construction.
struct memory_console {
    explicit memory_console(history frames = history::kept, history pauses = history::kept);
    // Attaches it again, after something else was.
    void attach();

    memory_display display;
    scripted_keys keys;
    virtual_clock clock;
};

// A frame of blanks (in light grey on black unless another attribute is
// given), the cursor hidden at the top left.
screen_frame blank_frame(std::uint8_t attribute = 0x07);

// Reading a frame back.
std::string row_text(const screen_frame& frame, int row, int column = 1, int length = 80);
int foreground_at(const screen_frame& frame, int column, int row);
std::uint8_t attribute_at(const screen_frame& frame, int column, int row);
std::uint8_t code_at(const screen_frame& frame, int column, int row);
