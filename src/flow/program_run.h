// How the program ends and starts over. The flow unwinds by exception: the
// closing screen throws program_end, restart_from_title (after Esc in a
// field) throws restart_request, and run_program catches both.
#pragma once

#include "flow/program_settings.h"

struct program_end {
    int status;
};

struct restart_request {};

// Runs the main cycle until the program ends; the result is the exit status.
int run_program(const program_settings& settings);
