// The spine of the program: title screen, music start-up, the endless cycle of
// menu and forms, and the restart.
#pragma once

#include "flow/program_settings.h"

int main_cycle(const program_settings& settings);
// Abandons everything in progress and starts over at the title screen.
[[noreturn]] void restart_from_title();
