// What of a caller's name a directory's name keeps, on every system.
#pragma once

// Letters, digits, '-', '_' and '.': the bytes kept in a directory's name
// made from a caller's alias or address (every other becomes '_').
bool kept_in_caller_name(unsigned char byte);
