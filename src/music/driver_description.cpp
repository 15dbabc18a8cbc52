/*
 * Turns the text image of the driver into a version word and a set of settings. The helpers cut
 * views out of the caller's image, so text is copied only when a path or a refused line is stored.
 * read_description lets description_version judge the first line, then feeds the later lines one
 * by one to read_setting, which changes a description that began with its defaults. The first line
 * that cannot be taken ends the reading, so a caller gets a complete description or none.
 */
#include "music/driver_description.h"

#include "platform/pc_codes/ascii.h"

namespace {
// The blank at the end belongs to the match, so the version's digits start right after it.
constexpr std::string_view title = "QUARN MIDI DRIVER ";

// The values of "output" that take no argument.
struct output_name {
    std::string_view name;
    synth_output_kind kind;
};
const output_name plain_outputs[] = {
    {"audio", synth_output_kind::audio},    // the system's sound
    {"silent", synth_output_kind::silent},  // nothing heard, real song timing
};
constexpr std::string_view file_output = "file";  // followed by the path of the WAV file

// The carriage return counts as a blank, so lines ending in "\r\n" come out of trimmed like those
// ending in "\n".
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Takes the next line off the text, without its line end.
std::string_view next_line(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Without a line end the rest is the last line and the text becomes empty, which is what ends
    // the loop in read_description.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// A decimal number of the given count of digits (1 to max_digits when exact
// is false); nothing when the text is not one.
std::optional<unsigned> decimal(std::string_view text, std::size_t max_digits, bool exact) {
    // The limit on digits also keeps the sum below from overflowing.
    if (text.empty() || text.size() > max_digits || (exact && text.size() != max_digits)) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

bool read_output(std::string_view value, driver_description& description) {
    for (const output_name& output : plain_outputs) {
        if (value == output.name) {
            description.output = output.kind;
            return true;
        }
    }
    // A blank must follow the word: "file a.wav" is taken, "file" and "filea.wav" are not. The
    // size is compared before the character after the word is looked at, since that index would
    // otherwise lie past the end.
    if (value.substr(0, file_output.size()) != file_output || value.size() == file_output.size() ||
        !is_blank(value[file_output.size()]))
        return false;
    const std::string_view path = trimmed(value.substr(file_output.size()));
    if (path.empty()) return false;
    description.output = synth_output_kind::file;
    description.output_file = path;
    return true;
}

// A gain: digits with at most one point among them, from 0 to the
// synthesizer's largest.
std::optional<double> gain_value(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // One side of the point may be empty, so "5." and ".5" are numbers, but "." and an empty text
    // are not.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    double value = 0;
    for (char c : whole) {
        // Testing the sum before each digit stops a long row of digits early. With a largest gain
        // of 10, "1000" fails at its fourth digit, while "100" gets through here and is refused by
        // the last test.
        if (!is_ascii_digit(c) || value > largest_synth_gain) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    double scale = 0.1;
    for (char c : fraction) {
        // A second point ends up in the fraction and fails here as a non-digit.
        if (!is_ascii_digit(c)) return std::nullopt;
        value += (c - '0') * scale;
        scale /= 10;
    }
    if (value > largest_synth_gain) return std::nullopt;
    return value;
}

bool read_setting(std::string_view line, driver_description& description) {
    // Only the first "=" divides the line, so a path may contain others.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (key == "soundfont") {
        // A key given twice keeps its later value, as each setting overwrites what was there.
        description.sound_font = value;
        return !value.empty();
    }
    if (key == "output") return read_output(value, description);
    if (key == "gain") {
        const std::optional<double> gain = gain_value(value);
        if (gain) description.gain = *gain;
        return gain.has_value();
    }
    return false;
}
}  // namespace

std::uint16_t description_version(std::string_view image) {
    const std::string_view line = trimmed(next_line(image));
    if (line.substr(0, title.size()) != title) return 0;
    const std::string_view number = line.substr(title.size());
    const std::size_t point = number.find('.');
    if (point == std::string_view::npos) return 0;
    const std::optional<unsigned> major = decimal(number.substr(0, point), 3, false);
    // The minor number needs exactly two digits: "1.05" gives 0x0105 and "2.10" gives 0x020A, but
    // "1.5" is refused.
    const std::optional<unsigned> minor = decimal(number.substr(point + 1), 2, true);
    // Three digits can reach 999, and a major number above 255 would not fit the high byte.
    if (!major || !minor || *major > 0xFF) return 0;
    return static_cast<std::uint16_t>(*major << 8 | *minor);
}

std::optional<driver_description> read_description(std::string_view image, std::string* refused_line) {
    if (description_version(image) == 0) return std::nullopt;
    // description_version moved only its own copy of the view, so the first line still has to be
    // taken off here.
    next_line(image);
    driver_description description;
    while (!image.empty()) {
        const std::string_view line = trimmed(next_line(image));
        if (line.empty() || line.front() == '#') continue;
        if (!read_setting(line, description)) {
            // Left untouched when the first line is at fault, so a caller that passes an empty
            // string can tell the two failures apart.
            if (refused_line != nullptr) *refused_line = line;
            return std::nullopt;
        }
    }
    return description;
}
