// Running the whole program headless from its entry for a test.
#pragma once

#include <optional>

#include "flow/main_cycle.h"
#include "flow/program_run.h"
#include "forms/form_catalogue.h"
#include "music/music_player.h"
#include "platform/system/environment.h"
#include "support/memory_console.h"
#include "support/scratch_directory.h"

// The program's exit status, or nothing when the key script ran out first.
inline std::optional<int> run_until_keys_run_out() {
    try {
        return run_program(program_settings{});
    } catch (const keys_exhausted&) {
        return std::nullopt;
    }
}

// A silent program in an empty directory with no BLASTER set.
struct silent_program {
    silent_program() {
        environment_override({});
        reset_music_state();
        reset_answers();
    }
    ~silent_program() { environment_use_process(); }
    scratch_directory directory{scratch_use::working_directory};
    memory_console mc;
};
