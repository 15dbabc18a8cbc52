// Test-only crash switch. Compiled with QUARN_CRASH_SWITCH defined, as only
// the test program quarn-appgen-crash-switch is, the environment variable
// QUARN_TEST_CRASH set to "segv" or "abort" makes the program crash that way
// when it reads the scan code of F12, so that tests can check how a crash
// hands the terminal back; "exit" makes it end as a library that gives up
// does, with a line on standard error and exit(). In the real program the
// switch does nothing.
#pragma once

#include <cstdint>

// Called with every key code the console reads.
void crash_switch_key(std::uint8_t code);
