// Test-only crash switch, built into the test program quarn-appgen-crash-switch
// alone (the real program has none): its keys come through crash_switch_keys,
// and with the environment variable QUARN_TEST_CRASH set to "segv" or "abort"
// the program crashes that way when the scan code of F12 is read, so that
// tests can check how a crash hands the terminal back; "exit" makes it end as
// a library that gives up does, with a line on standard error and exit();
// "note" makes a library's log line go out, as FluidSynth's do, and goes on.
#pragma once

#include <cstdint>

#include "platform/console_io.h"

// The keys of another source, each looked at before it is handed on.
class crash_switch_keys : public key_source {
public:
    explicit crash_switch_keys(key_source& keys) : keys_(keys) {}
    std::uint8_t next_key_code() override;

private:
    key_source& keys_;
};
