/*
 * Builds a directory name from a caller's number and alias, one output byte for each alias byte up
 * to the limit.
 */
#include "platform/door/caller_names.h"

#include <string>
#include <string_view>

#include "platform/door/door_session.h"

bool kept_in_caller_name(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_' || byte == '.';
}

std::string caller_directory_name(long user_number, std::string_view alias) {
    std::string safe;
    for (const char character : alias) {
        if (safe.size() == alias_name_limit) break;
        const auto byte = static_cast<unsigned char>(character);
        char kept = kept_in_caller_name(byte) ? character : '_';
        // No leading dot and no "..": a dot only after something else.
        if (kept == '.' && (safe.empty() || safe.back() == '.')) kept = '_';
        safe.push_back(kept);
    }
    if (safe.empty()) safe = "caller";
    // The number keeps apart callers whose aliases come out alike: for user 7, both "..a/b" and
    // "/.a b" would give "7-_.a_b".
    return std::to_string(user_number) + "-" + safe;
}
