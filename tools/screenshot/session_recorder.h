// Runs the program headless: its console is attached to a recorder that gives
// it keys from a script, keeps every frame it shows together with how long it
// stands (its own pauses, and the time the script lets pass before a key), and
// takes snapshots at chosen keys.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gif_animation.h"
#include "platform/console_io.h"

// One step of a key script.
struct key_step {
    std::string_view keys;                // codes handed to the program, one per read
    std::chrono::milliseconds hold;       // how long the screen stands before the first key is pressed
    std::chrono::milliseconds pace{110};  // and before each further key: a brisk typist
    const char* snapshot = nullptr;       // name of the picture of the screen as the first key is read
    bool animation_ends = false;          // the animation ends with the screen standing before the first key
};

struct screen_snapshot {
    std::string name;
    screen_frame frame;
};

struct session_record {
    std::vector<shown_frame> timeline;  // every pause and every key wait, in order
    std::size_t animation_length = 0;   // how many timeline entries the animation shows
    std::vector<screen_snapshot> snapshots;
    screen_frame final_frame{};  // the screen as the program left it
    int exit_status = -1;
};

// Runs the program from its title screen in a fresh temporary working
// directory (removed afterwards) with none of its environment variables set,
// so without music. False, with the reason in error, when the program asks for
// more keys than the script has, or the directory cannot be made.
bool record_session(std::span<const key_step> script, session_record& record, std::string& error);
