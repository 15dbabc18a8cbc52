/*
 * Finds the applications below a directory, checks that each has the exact shape of a role's form,
 * and lays them out as a table or as JSON. find_applications walks the tree, picks candidates by
 * name and size, and passes their bytes to application_role, which splits them into lines and
 * takes the first role whose shape fits. A file that fails the check goes to a separate list with
 * the reason the failing step wrote. application_listing turns the entries into text;
 * application_utf8 converts one application's bytes and depends on none of the others.
 */
#include "forms/application_review.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "forms/application_files.h"
#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/pc_codes/utf8_scan.h"
#include "platform/system/call_log.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view line_end = "\r\n\r";

// How deep below the directory applications are looked for: DIR/<caller>/
// as the door keeps them, and a level or two more for a sysop's own order.
constexpr int search_depth = 3;

// Indexed by place_of, so the order must follow the roles' places. "coder or demo maker" fills the
// 19 characters of the ROLE column; a longer name would push the later columns out of line.
constexpr const char* role_names[role_count] = {
    "ANSI artist", "VGA artist", "coder or demo maker", "courier", "musician", "distribution site",
};

// The lines of the file without their line ends; false when a line does
// not end as the forms end every line, or a CR or LF stands elsewhere.
bool split_lines(std::string_view bytes, std::vector<std::string_view>& lines, std::string& reason) {
    while (!bytes.empty()) {
        // The first full 0D 0A 0D ends the line, so "A" 0D 0A 0D 0D 0A 0D gives "A" and then an
        // empty line.
        const std::size_t end = bytes.find(line_end);
        if (end == std::string_view::npos) {
            reason = "line " + std::to_string(lines.size() + 1) + " does not end in 0D 0A 0D";
            return false;
        }
        const std::string_view line = bytes.substr(0, end);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            reason = "line " + std::to_string(lines.size() + 1) + " holds a line end of another kind";
            return false;
        }
        // The views point into the caller's bytes, which must outlive the list.
        lines.push_back(line);
        bytes.remove_prefix(end + line_end.size());
    }
    return true;
}

// Whether the lines are the role's file: its lines in order, answers of
// printable codes only (the field editor stores no control code).
bool has_shape(const std::vector<std::string_view>& lines, role which) {
    const std::vector<application_line_shape> shape = application_file_shape(which);
    if (lines.size() != shape.size()) return false;
    for (std::size_t at = 0; at < shape.size(); ++at) {
        const std::string_view line = lines[at];
        // A heading must match whole, an answer line only in its label. substr stops at the end of
        // a line shorter than the label, which then compares unequal.
        if (shape[at].heading ? line != shape[at].start : line.substr(0, shape[at].start.size()) != shape[at].start)
            return false;
        // The cast matters where char is signed: an accented 0x82 would be negative and count as a
        // control code.
        if (std::any_of(line.begin(), line.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x20; }))
            return false;
    }
    return true;
}

std::optional<role> role_of_file_name(const std::string& name) {
    for (int place = 0; place < role_count; ++place)
        if (name == facts_of(role_at(place)).file_name) return role_at(place);
    return std::nullopt;
}

bool read_small_file(const fs::path& path, std::string& bytes, std::string& reason) {
    // Binary mode keeps CR and LF as stored on platforms that translate line ends; split_lines
    // needs all three bytes.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = "cannot be read";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        reason = "cannot be read";
        return false;
    }
    return true;
}

std::string stamp(std::time_t when) {
    char text[21];
    call_log_stamp(when, text);
    return text;
}

// A JSON string: UTF-8 as it is, the rest escaped; a byte of no UTF-8
// sequence (a name the sysop gave in another encoding) as U+FFFD.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const utf8_scan scanned =
                scan_utf8({reinterpret_cast<const std::uint8_t*>(text.data()) + at, text.size() - at});
            // A complete sequence is copied whole, so C3 A9 moves on by two. Anything else is
            // replaced one byte at a time: a lone E9 before a letter costs only itself.
            if (scanned.state == utf8_state::complete) {
                out.append(text.substr(at, scanned.length));
                at += scanned.length;
                continue;
            }
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            out += "\xEF\xBF\xBD";
        }
        ++at;
    }
    return out + "\"";
}

std::string shown(const std::string& text) { return call_log_path_text(text); }

// When the file was last written, on the system clock (the file clock's
// epoch is the library's own).
std::time_t written_at(const fs::directory_entry& entry, std::error_code& failure) {
    const fs::file_time_type written = entry.last_write_time(failure);
    if (failure) return 0;
    // The file's distance from now is taken on the file clock and added to the system clock's now:
    // a file written ten seconds ago contributes minus ten seconds, whatever the two epochs are.
    const auto on_system_clock =
        std::chrono::system_clock::now() +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(written - fs::file_time_type::clock::now());
    // Rounded to the nearest second: the two clocks are read a moment apart.
    return std::chrono::system_clock::to_time_t(std::chrono::round<std::chrono::seconds>(on_system_clock));
}

}  // namespace

const char* role_review_name(role which) { return role_names[place_of(which)]; }

std::optional<role> application_role(std::string_view bytes, std::string& reason) {
    if (bytes.empty()) {
        reason = "it is empty";
        return std::nullopt;
    }
    if (bytes.size() > application_size_limit) {
        reason = "it is larger than any application";
        return std::nullopt;
    }
    std::vector<std::string_view> lines;
    if (!split_lines(bytes, lines, reason)) return std::nullopt;
    for (int place = 0; place < role_count; ++place)
        if (has_shape(lines, role_at(place))) return role_at(place);
    reason = "its lines are not those of any role's application";
    return std::nullopt;
}

std::string application_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find(line_end);
        // With no line end left, substr takes the rest, so a tail without one is still converted
        // and gets a line feed. The shape is not checked here.
        const std::string_view line = bytes.substr(0, end);
        for (const char byte : line) text.append(cp437_utf8(static_cast<std::uint8_t>(byte)));
        text += '\n';
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + line_end.size());
    }
    return text;
}

bool find_applications(const std::string& directory, std::vector<application_entry>& found,
                       std::vector<std::string>& left_out, std::string& error) {
    found.clear();
    left_out.clear();
    std::error_code failure;
    const fs::file_status status = fs::status(directory, failure);
    // A missing path may be reported as an error too; it passes here so that the next test words
    // it the same either way.
    if (failure && failure != std::errc::no_such_file_or_directory) {
        error = "cannot read " + directory + ": " + failure.message();
        return false;
    }
    if (!fs::exists(status)) {
        error =
            "cannot read " + directory + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message();
        return false;
    }
    if (!fs::is_directory(status)) {
        error = directory + " is not a directory";
        return false;
    }
    fs::recursive_directory_iterator walk(directory, fs::directory_options::skip_permission_denied, failure);
    if (failure) {
        error = "cannot read " + directory + ": " + failure.message();
        return false;
    }
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(failure)) {
        if (failure) break;
        // Entries directly in the directory have depth 0, so a file in DIR/a/b/c/ has depth 3 and
        // is seen, but a directory beside it is not entered. This stands before the tests that
        // skip an entry, since the next increment would descend.
        if (walk.depth() >= search_depth) walk.disable_recursion_pending();
        const fs::directory_entry& entry = *walk;
        // is_regular_file follows a link to its target, so links need the second test.
        if (!entry.is_regular_file(failure) || entry.is_symlink(failure)) continue;
        // The name only admits a file; the role recorded comes from its lines.
        const std::optional<role> named = role_of_file_name(entry.path().filename().string());
        if (!named) continue;
        std::string bytes;
        std::string reason;
        const std::uintmax_t size = entry.file_size(failure);
        // A file whose size cannot be read is passed over in silence, like an empty one. The next
        // increment sets failure anew, so trouble with one file does not end the walk.
        if (failure || size == 0) continue;
        std::optional<role> which;
        if (size > application_size_limit) {
            reason = "it is larger than any application";
        } else if (read_small_file(entry.path(), bytes, reason)) {
            which = application_role(bytes, reason);
        }
        if (!which) {
            left_out.push_back(entry.path().string() + ": not an application (" + reason + ")");
            continue;
        }
        application_entry application;
        application.path = entry.path().string();
        // DIR/bob/QUARNANS.APP gives "bob"; a file in DIR itself gives ".".
        const fs::path parent = entry.path().parent_path().lexically_relative(directory);
        application.caller = parent.empty() ? "." : parent.string();
        application.which = *which;
        application.size = size;
        application.completed = written_at(entry, failure);
        found.push_back(application);
    }
    // A failed increment makes the iterator the end and leaves its error here. found may then
    // already hold entries, unsorted.
    if (failure) {
        error = "cannot read " + directory + ": " + failure.message();
        return false;
    }
    std::sort(found.begin(), found.end(), [](const application_entry& a, const application_entry& b) {
        // Equal times fall back to the path, so the order does not depend on how the directory is
        // read.
        return a.completed != b.completed ? a.completed > b.completed : a.path < b.path;
    });
    return true;
}

std::string application_listing(const std::vector<application_entry>& entries, bool json) {
    std::string out;
    if (json) {
        for (const application_entry& entry : entries) {
            // Names go in without shown(), since json_string does its own escaping. role_number
            // counts from 1: place 0 gives 1.
            out += "{\"completed\":" + json_string(stamp(entry.completed)) +
                   ",\"caller\":" + json_string(entry.caller) +
                   ",\"role\":" + json_string(role_review_name(entry.which)) +
                   ",\"role_number\":" + std::to_string(place_of(entry.which) + 1) +
                   ",\"size\":" + std::to_string(entry.size) + ",\"file\":" + json_string(entry.path) + "}\n";
        }
        return out;
    }
    std::size_t caller_width = std::string_view("CALLER").size();
    // Starting from the heading's width keeps caller_width - 6 from going below zero. Widths are
    // measured on the text as shown, which is what gets padded: with a longest name of 9, the
    // heading gets 3 spaces and a name of 4 gets 5.
    for (const application_entry& entry : entries) caller_width = std::max(caller_width, shown(entry.caller).size());
    char line[128];
    std::snprintf(line, sizeof line, "%-20s  %-19s  %5s  ", "COMPLETED", "ROLE", "SIZE");
    out += line + std::string("CALLER") + std::string(caller_width - 6, ' ') + "  FILE\n";
    for (const application_entry& entry : entries) {
        // find_applications admits no size above 65536, so five digits are enough.
        std::snprintf(line, sizeof line, "%-20s  %-19s  %5ju  ", stamp(entry.completed).c_str(),
                      role_review_name(entry.which), entry.size);
        const std::string caller = shown(entry.caller);
        out += line + caller + std::string(caller_width - caller.size(), ' ') + "  " + shown(entry.path) + "\n";
    }
    return out;
}
