// The console for tests: an in-memory display that keeps every frame it is
// shown, a key script, and a virtual clock that records each pause together
// with the frame visible at that moment. Nothing waits for real.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/console_io.h"

// Thrown by the key script when the test has no more keys to give.
struct keys_exhausted {};

class memory_display : public console_display {
public:
    void present(const screen_frame& frame) override;
    void ring_bell() override { ++bells; }

    std::vector<screen_frame> frames;  // every frame presented, in order
    int bells = 0;
};

class scripted_keys : public key_source {
public:
    std::uint8_t next_key_code() override;
    void add(const std::string& codes);           // bytes taken as key codes
    void add_code(std::uint8_t code) { pending.push_back(code); }
    void add_extended(std::uint8_t scan_code);   // 0 then the scan code

    std::deque<std::uint8_t> pending;
    int reads = 0;
};

struct recorded_pause {
    std::chrono::milliseconds duration;
    screen_frame frame;  // what the display showed during the pause
};

class virtual_clock : public pause_clock {
public:
    explicit virtual_clock(const memory_display& display) : display(display) {}
    void pause(std::chrono::milliseconds duration) override;
    void restart_pacing() override { ++pacing_restarts; }
    std::chrono::milliseconds total() const;

    std::vector<recorded_pause> pauses;
    int pacing_restarts = 0;

private:
    const memory_display& display;
};

// Everything together, attached to the program's console on construction.
struct memory_console {
    memory_console();
    memory_display display;
    scripted_keys keys;
    virtual_clock clock{display};
};

// Reading a frame back.
std::string row_text(const screen_frame& frame, int row, int column = 1, int length = 80);
int foreground_at(const screen_frame& frame, int column, int row);
std::uint8_t attribute_at(const screen_frame& frame, int column, int row);
std::uint8_t code_at(const screen_frame& frame, int column, int row);
