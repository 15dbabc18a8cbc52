// The DOS file search's name patterns, the same on every system: "?" stands
// for any one character, "*" for any run of them, and letters compare
// without regard to case.
#pragma once

bool name_matches(const char* pattern, const char* name);
