// Running a program (no shell) to read what it prints: the reviewer's
// reader as a user runs it, and Python's code page 437 codec as the
// independent table the reader's conversion is compared with.
#pragma once

#include <string>
#include <vector>

struct command_result {
    std::string output;  // its standard output; standard error goes to /dev/null
    int status = -1;     // its exit status, -1 when it did not exit
};

command_result command_output(const std::vector<std::string>& arguments);

// An application file's text by Python's cp437 codec, its 0D 0A 0D line
// ends as line feeds, in UTF-8; "" when python3 fails.
std::string python_cp437_text(const std::string& path);
