// Environment lookups go through here so that tests can set the variables the
// program reads (BLASTER, SOUND, MIDI) without touching the process's own.
#pragma once

#include <map>
#include <optional>
#include <string>

// The value of the variable, or nothing when it is not set. A variable set to
// the empty text is set.
std::optional<std::string> environment_value(const char* name);

// Tests: answer from this table instead of the process environment.
void environment_override(const std::map<std::string, std::string>& variables);
void environment_use_process();
