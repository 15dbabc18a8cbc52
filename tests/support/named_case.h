// The cases of a table-driven test that carry their own name: a case type
// derives from named_case, its name the first value in its braces. A failing
// test shows the case by its name, and case_test_name makes it the test's name
// (the last argument of INSTANTIATE_TEST_SUITE_P).
#pragma once

#include <ostream>
#include <string>

struct named_case {
    // Not explicit: a case's table gives the name as its first value.
    named_case(const char* case_name) : name(case_name) {}
    const char* name;
    friend std::ostream& operator<<(std::ostream& out, const named_case& entry) { return out << entry.name; }
};

inline constexpr auto case_test_name = [](const auto& info) { return std::string(info.param.name); };
