/*
 * Turns the bytes of a door's drop file into a drop_file, or into a one-line refusal. The loader
 * reads the file into memory and hands it to drop_file_read, which cuts it into lines, checks
 * their lengths and lets the first line choose between two readers. Each reader checks the line
 * count before it picks fields by line number, and converts through a shared helper that words the
 * refusals. The lines are views into the caller's bytes, so those must outlive the parsing; the
 * names are copied out into the result.
 */
#include "platform/door/drop_file.h"
#include "platform/system/file_search.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Least counts, not exact ones: a longer file passes, and its further lines are checked for length
// only.
constexpr std::size_t door32_lines = 11;
constexpr std::size_t door_sys_lines = 52;
// The largest value of nine digits; it fits a 32-bit long, and an int where one is cast.
constexpr long largest_number = 999'999'999;

// The line numbers (1-based) of what is read.
namespace door32 {
constexpr std::size_t comm_type = 1, handle = 2, user_number = 5, real_name = 6, alias = 7, minutes_left = 9, node = 11;
}
namespace door_sys {
constexpr std::size_t port = 1, node = 4, real_name = 10, minutes_left = 19, page_length = 21, user_number = 26,
                      alias = 36;
}

struct line_split {
    std::vector<std::string_view> lines;
    std::size_t overlong = 0;  // 1-based number of the first line over the limit; 0 when none
};

// Lines end in LF, with or without a CR before it; the last may have no end.
line_split split_lines(std::string_view text) {
    // An LF at the very end starts no further line: "a\n" gives one line, "a\n\n" two.
    line_split split;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Taken before the push, so the size so far plus one is this line's 1-based number; later
        // long lines don't replace it.
        if (line.size() > drop_line_limit && split.overlong == 0) split.overlong = split.lines.size() + 1;
        split.lines.push_back(line);
    }
    return split;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Plain decimal digits with blanks around them: " 007 " gives 7, while a sign, a point or an empty
// line is refused. `value` changes only on success.
bool parse_number(std::string_view text, long& value) {
    text = trimmed(text);
    // Nine digits at most keep the sum below from overflowing a 32-bit long; leading zeros count
    // towards the nine.
    if (text.empty() || text.size() > 9) return false;
    long result = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return false;
        result = result * 10 + (digit - '0');
    }
    value = result;
    return true;
}

struct reader {
    const std::vector<std::string_view>& lines;
    const char* kind_name;
    std::string& error;

    // Returns false so that a reader can set the reason and leave in one statement.
    bool fail(std::size_t line, const char* what) {
        error = std::string(kind_name) + " line " + std::to_string(line) + ": " + what;
        return false;
    }

    // A number from `lowest` up; the line's name goes into the refusal.
    bool number(std::size_t line, const char* name, long lowest, long& value) {
        // No bounds check here: the line count must have been checked first. A number below
        // `lowest` is still stored in `value` before the refusal.
        if (!parse_number(lines[line - 1], value) || value < lowest || value > largest_number)
            return fail(line,
                        (std::string(name) + " is not a number of " + std::to_string(lowest) + " or more").c_str());
        return true;
    }

    std::string text(std::size_t line) { return std::string(trimmed(lines[line - 1])); }
};

// "COM", in either case, then at least one digit and a colon, so five characters is the shortest
// form.
bool is_port_line(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 5 || line.back() != ':') return false;
    // Setting bit 0x20 turns an ASCII capital into its small letter: 'C' (0x43) becomes 'c'
    // (0x63).
    if ((line[0] | 0x20) != 'c' || (line[1] | 0x20) != 'o' || (line[2] | 0x20) != 'm') return false;
    for (std::size_t i = 3; i + 1 < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
    }
    return true;
}

// Only for a line is_port_line has accepted, since the cuts rely on its form. "COM0:" leaves "0"
// and is local; "COM10:" leaves "10" and is not.
bool is_local_port(std::string_view line) {
    line = trimmed(line);
    line.remove_prefix(3);
    line.remove_suffix(1);
    return line.find_first_not_of('0') == std::string_view::npos;
}

bool read_door32(const std::vector<std::string_view>& lines, drop_file& drop, std::string& error) {
    reader read{lines, "DOOR32.SYS", error};
    if (lines.size() < door32_lines) return read.fail(lines.size() + 1, "missing (the file has fewer than 11 lines)");
    long comm = 0, handle = 0, node = 0;
    if (!read.number(door32::comm_type, "the comm type", 0, comm)) return false;
    if (comm > 2) return read.fail(door32::comm_type, "the comm type is not 0 (local), 1 (serial) or 2 (telnet)");
    if (!read.number(door32::handle, "the comm handle", 0, handle)) return false;
    // Goes straight into `drop`, so a refusal further down leaves it partly filled.
    if (!read.number(door32::user_number, "the user record number", 1, drop.user_number)) return false;
    if (!read.number(door32::minutes_left, "the time left", 0, drop.minutes_left)) return false;
    if (!read.number(door32::node, "the node number", 0, node)) return false;
    drop.kind = drop_file_kind::door32_sys;
    drop.comm = comm == 0 ? drop_comm::local : comm == 1 ? drop_comm::serial : drop_comm::telnet;
    drop.handle = static_cast<int>(handle);
    drop.node = node;
    drop.real_name = read.text(door32::real_name);
    drop.alias = read.text(door32::alias);
    return true;
}

bool read_door_sys(const std::vector<std::string_view>& lines, drop_file& drop, std::string& error) {
    reader read{lines, "DOOR.SYS", error};
    if (lines.size() < door_sys_lines) return read.fail(lines.size() + 1, "missing (the file has fewer than 52 lines)");
    long node = 0, page_length = 0;
    if (!read.number(door_sys::node, "the node number", 0, node)) return false;
    if (!read.number(door_sys::minutes_left, "the time left", 0, drop.minutes_left)) return false;
    if (!read.number(door_sys::page_length, "the page length", 0, page_length)) return false;
    if (!read.number(door_sys::user_number, "the user record number", 1, drop.user_number)) return false;
    drop.kind = drop_file_kind::door_sys;
    // The port line tells only local from serial, so this kind never yields telnet or a socket
    // handle.
    drop.comm = is_local_port(lines[door_sys::port - 1]) ? drop_comm::local : drop_comm::serial;
    drop.handle = -1;
    drop.node = node;
    // A length above 1000 counts as not said rather than refusing the file; 1000 itself is kept.
    drop.page_length = page_length > 1000 ? 0 : static_cast<int>(page_length);
    drop.real_name = read.text(door_sys::real_name);
    drop.alias = read.text(door_sys::alias);
    return true;
}

}  // namespace

bool drop_file_read(std::span<const std::uint8_t> bytes, drop_file& drop, std::string& error) {
    if (bytes.size() > drop_file_limit) {
        error = "the drop file is longer than " + std::to_string(drop_file_limit) + " bytes";
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const line_split split = split_lines(text);
    if (split.lines.empty()) {
        error = "the drop file is empty";
        return false;
    }
    if (split.overlong != 0) {
        error = "drop file line " + std::to_string(split.overlong) + ": longer than " +
                std::to_string(drop_line_limit) + " bytes";
        return false;
    }
    // Clears what an earlier read left, such as a page length that DOOR32.SYS doesn't set. The
    // refusals above leave `drop` as it was.
    drop = drop_file{};
    if (is_port_line(split.lines[0])) return read_door_sys(split.lines, drop, error);
    long comm = 0;
    // Any number leads here, so a first line of "5" is refused by the reader's own comm type
    // check, with its line number.
    if (parse_number(split.lines[0], comm)) return read_door32(split.lines, drop, error);
    error = "not a DOOR32.SYS or DOOR.SYS: the first line is neither a comm type (0, 1, 2) nor a port (COM1:)";
    return false;
}

bool drop_file_load(const char* path, drop_file& drop, std::string& error) {
    // Never waited on: a FIFO or a device is no regular file.
    const int handle = open_for_reading(path);
    if (handle < 0) {
        error = errno == EINVAL ? std::string("the drop file ") + path + " is not a regular file"
                                : std::string("cannot open the drop file ") + path + ": " + open_failure_reason(errno);
        return false;
    }
    // One byte over the limit, so that a file too long shows: 65536 bytes pass, while a longer one
    // fills 65537 and drop_file_read refuses it.
    std::vector<std::uint8_t> bytes(drop_file_limit + 1);
    std::size_t count = 0;
    const int failure = read_file(handle, bytes.data(), bytes.size(), count);
    // Closed before the result is looked at, so a failed read leaves no handle open.
    close_file(handle);
    if (failure != 0) {
        error = std::string("cannot read the drop file ") + path + ": " + open_failure_reason(failure);
        return false;
    }
    bytes.resize(count);
    if (!drop_file_read(bytes, drop, error)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    return true;
}
