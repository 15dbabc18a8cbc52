// The reviewer's side of the application files: finding the applications
// the callers left under a directory, and reading one as UTF-8 text. A file
// is taken for an application only when it has the very shape the forms
// write: each line of its role's file in order, every one ending in
// 0x0D 0x0A 0x0D, answers of printable code-page-437 bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/roles.h"

// A role in words, as the log and the listing name it ("coder or demo maker").
const char* role_review_name(role which);

// No application is larger than this; a larger file is not looked into.
constexpr std::size_t application_size_limit = 64 * 1024;

// The role whose file the bytes are; nothing, with `reason` set, when they
// are not an application.
std::optional<role> application_role(std::string_view bytes, std::string& reason);

// The application's text as UTF-8, each line ending in a line feed: code
// page 437 converted character for character.
std::string application_utf8(std::string_view bytes);

struct application_entry {
    std::string path;    // DIR/<caller>/QUARNxxx.APP, as found
    std::string caller;  // the directory holding it, relative to DIR ("." for DIR itself)
    role which = role::ansi_artist;
    std::time_t completed = 0;  // when it was written
    std::uintmax_t size = 0;
};

// The applications under `directory` (itself and three levels of
// directories below it, links not followed), newest first. Files named as
// a role's file that are not applications are left out; each such file but
// an empty one (a form abandoned in the terminal edition) is named in
// `left_out` with the reason. False with `error` when the directory cannot
// be read.
bool find_applications(const std::string& directory, std::vector<application_entry>& found,
                       std::vector<std::string>& left_out, std::string& error);

// The listing: a table with a heading, or one JSON object a line.
std::string application_listing(const std::vector<application_entry>& entries, bool json);
