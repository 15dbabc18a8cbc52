// The program's arguments: none to run, or one of the answers every packaged
// program gives without a terminal (--help, --version).
#pragma once

#include <optional>

// Handles the arguments before the terminal is taken. Nothing when the
// program is to run; otherwise it has printed its answer (the usage text,
// the version, or a one-line usage error on standard error) and gives the
// exit status: 0 for an answer, 1 when it could not be written, 2 for a
// usage error.
std::optional<int> command_line_answer(int argc, const char* const* argv);
