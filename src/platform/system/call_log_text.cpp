/*
 * Turns outside text and times into the characters of a log line, keeping no state between calls.
 * One escaping loop, working in the caller's buffer, serves both the plain and the path form,
 * which only give it a string to write in. The time stamp is built apart from these, digit by
 * digit into fixed columns.
 */
#include "platform/system/call_log.h"

#include <cstring>

#include "platform/pc_codes/utf8_scan.h"

// The log's pure parts, which every edition builds: the reader of the
// applications prints its names and times as the log writes them.

namespace {

// Fills from the right, so short values get leading zeros: 7 at width 2 gives "07". No terminating
// zero is written.
void put_digits(char* out, long value, int width) {
    for (int at = width - 1; at >= 0; --at) {
        out[at] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::size_t call_log_escape(const char* text, std::size_t length, char* out, std::size_t room) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t used = 0;
    for (std::size_t at = 0; at < length;) {
        const unsigned char byte = bytes[at];
        std::size_t sequence = 0;
        if (byte >= 0x80) {
            // A sequence cut off by the end of the text is not complete, so its bytes are escaped
            // one at a time.
            const utf8_scan scanned = scan_utf8({bytes + at, length - at});
            if (scanned.state == utf8_state::complete) sequence = scanned.length;
        }
        // The backslash is escaped too, so that a literal "\x41" in the text comes out as
        // "\x5cx41" and cannot be taken for an escape.
        if (sequence == 0 && byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') sequence = 1;
        if (sequence > 0) {
            if (used + sequence > room) break;
            std::memcpy(out + used, text + at, sequence);
            used += sequence;
            at += sequence;
            continue;
        }
        if (used + 4 > room) break;
        out[used++] = '\\';
        out[used++] = 'x';
        out[used++] = hex[byte >> 4];
        out[used++] = hex[byte & 0x0F];
        ++at;
    }
    return used;
}

std::string call_log_text(std::string_view text) {
    // Four bytes for each input byte is the worst case, so nothing is cut here; the string then
    // shrinks to the length used.
    std::string out(text.size() * 4, '\0');
    out.resize(call_log_escape(text.data(), text.size(), out.data(), out.size()));
    return out;
}

std::string call_log_path_text(std::string_view path) {
#ifdef _WIN32
    std::string out;
    for (std::size_t end; (end = path.find('\\')) != std::string_view::npos; path.remove_prefix(end + 1))
        out += call_log_text(path.substr(0, end)) + '\\';
    return out + call_log_text(path);
#else
    return call_log_text(path);
#endif
}

void call_log_stamp(std::time_t when, char* out) {
    // Days since 1970-01-01 to the civil date (the proleptic Gregorian
    // calendar's own arithmetic, valid for any day of a time_t).
    long long seconds = static_cast<long long>(when);
    long long days = seconds / 86400;
    long long of_day = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a step back: -1 becomes day -1,
    // second 86399, which is 23:59:59 on 1969-12-31.
    if (of_day < 0) {
        of_day += 86400;
        --days;
    }
    // Counts days from 0000-03-01 instead. With years starting in March, the leap day is the last
    // day of its year.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long day_of_era = days - era * 146097;
    const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Day 306 of such a year gives month index 10, so January, and day 306 - 306 + 1 = 1; January
    // and February then belong to the next civil year.
    const long long month_index = (5 * day_of_year + 2) / 153;
    const long long day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const long long month = month_index < 10 ? month_index + 3 : month_index - 9;
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    put_digits(out, static_cast<long>(year % 10000), 4);
    out[4] = '-';
    put_digits(out + 5, static_cast<long>(month), 2);
    out[7] = '-';
    put_digits(out + 8, static_cast<long>(day), 2);
    out[10] = 'T';
    put_digits(out + 11, static_cast<long>(of_day / 3600), 2);
    out[13] = ':';
    put_digits(out + 14, static_cast<long>(of_day / 60 % 60), 2);
    out[16] = ':';
    put_digits(out + 17, static_cast<long>(of_day % 60), 2);
    out[19] = 'Z';
    out[20] = '\0';
}
