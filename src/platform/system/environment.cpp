/*
 * A flag picks the source of each lookup: the replacement table, where a missing name counts as
 * unset even if the process has it, or getenv, whose text is copied into the result.
 */
#include "platform/system/environment.h"

#include <cstdlib>

namespace {
bool use_table = false;
std::map<std::string, std::string> table;
}  // namespace

std::optional<std::string> environment_value(const char* name) {
    if (use_table) {
        auto found = table.find(name);
        if (found == table.end()) return std::nullopt;
        return found->second;
    }
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void environment_override(const std::map<std::string, std::string>& variables) {
    table = variables;
    use_table = true;
}

void environment_use_process() {
    use_table = false;
    table.clear();
}
