/*
 * Matches a name against a pattern in one loop without recursion, going back only to the latest
 * star.
 */
#include "platform/system/name_pattern.h"

#include "platform/pc_codes/ascii.h"

bool name_matches(const char* pattern, const char* name) {
    const char* star = nullptr;    // the last "*" seen in the pattern
    const char* resume = nullptr;  // where in the name that "*" now ends
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && ascii_upper(*pattern) == ascii_upper(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            // The star takes one character more: "*b" on "abb" first stops at the middle b, then
            // matches at the last.
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}
