// What the fuzz targets share besides the tests' own scratch directory and
// in-memory console: the report of a broken invariant.
#pragma once

#include "support/memory_console.h"
#include "support/scratch_directory.h"

// Aborts with a message: a broken invariant is a finding.
[[noreturn]] void fuzz_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
