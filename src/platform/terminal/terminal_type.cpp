/*
 * Finds the compiled terminfo entry of a terminal type and reads a few capabilities straight from
 * its bytes. terminal_type_facts goes through the candidate directories in order, read_entry loads
 * a file, and terminfo_entry_facts decodes it; the first entry that decodes wins. No result means
 * that nothing usable was found, which is not the same as a capability being absent, and
 * terminal_type_places_cursor depends on that difference.
 */
#include "platform/terminal/terminal_type.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/system/environment.h"

namespace {

// Octal: 0432 is 0x011A, so a legacy entry starts with the bytes 1A 01. The magic only changes the
// width of the numbers, which must be skipped to reach the strings.
constexpr unsigned legacy_magic = 0432;     // 16-bit numbers
constexpr unsigned extended_magic = 01036;  // 32-bit numbers
// Where the capabilities read stand in their sections.
constexpr std::size_t cursor_address = 10;     // cup, among the strings
constexpr std::size_t erase_chars = 37;        // ech
constexpr std::size_t repeat_char = 121;       // rep
constexpr std::size_t back_colour_erase = 28;  // bce, among the booleans
constexpr std::size_t largest_entry = 64 * 1024;

// The caller makes sure that at + 1 is inside the entry; nothing is checked here.
unsigned little_endian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<unsigned>(bytes[at]) | static_cast<unsigned>(bytes[at + 1]) << 8;
}

// The directories terminfo is searched in, in its order.
std::vector<std::string> terminfo_directories() {
    std::vector<std::string> directories;
    if (const auto own = environment_value("TERMINFO"); own && !own->empty()) directories.push_back(*own);
    if (const auto home = environment_value("HOME"); home && !home->empty())
        directories.push_back(*home + "/.terminfo");
    if (const auto list = environment_value("TERMINFO_DIRS")) {
        std::size_t at = 0;
        // The <= lets an empty last element through: "/a:" gives /a and then, at position 2, an
        // empty name that stands for the system directory.
        while (at <= list->size()) {
            std::size_t end = list->find(':', at);
            if (end == std::string::npos) end = list->size();
            const std::string directory = list->substr(at, end - at);
            directories.push_back(directory.empty() ? "/usr/share/terminfo" : directory);
            at = end + 1;
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) directories.push_back(system);
    return directories;
}

std::optional<std::vector<std::uint8_t>> read_entry(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char chunk[4096];
    // The last, short read sets the stream's fail state but still has a count, so its bytes are
    // kept; the next read counts 0 and ends the loop. A file over the limit is cut off, not
    // refused, at one chunk past it at most.
    while (bytes.size() <= largest_entry && file.read(chunk, sizeof chunk).gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    return bytes;
}

}  // namespace

std::optional<terminfo_facts> terminfo_entry_facts(std::span<const std::uint8_t> entry) {
    constexpr std::size_t header = 12;
    if (entry.size() < header) return std::nullopt;
    const unsigned magic = little_endian(entry, 0);
    if (magic != legacy_magic && magic != extended_magic) return std::nullopt;
    const std::size_t names = little_endian(entry, 2);
    const std::size_t booleans = little_endian(entry, 4);
    const std::size_t numbers = little_endian(entry, 6);
    const std::size_t strings = little_endian(entry, 8);
    const std::size_t booleans_at = header + names;
    // With 15 bytes of names, 38 booleans and 15 legacy numbers: 12 + 15 + 38 = 65, padded to 66,
    // plus 30 puts the string offsets at 96.
    std::size_t strings_at = booleans_at + booleans;
    strings_at += strings_at % 2;  // the numbers start on an even byte
    strings_at += numbers * (magic == extended_magic ? 4 : 2);
    // A string capability is there when its offset is neither -1 (absent)
    // nor -2 (cancelled); nothing when the entry ends before its offset.
    auto has_string = [&](std::size_t index) -> std::optional<bool> {
        // An entry may leave out trailing capabilities, so an index past the section's count is
        // simply absent, not a sign of damage.
        if (strings <= index) return false;
        const std::size_t at = strings_at + 2 * index;
        if (at + 2 > entry.size()) return std::nullopt;
        const unsigned offset = little_endian(entry, at);
        return offset != 0xFFFF && offset != 0xFFFE;
    };
    const std::optional<bool> places = has_string(cursor_address);
    // An entry cut off before this offset is rejected whole, so that the search can go on; for the
    // two later strings a cut merely counts as absent.
    if (!places) return std::nullopt;
    terminfo_facts facts;
    facts.places_cursor = *places;
    // Both the header's count and the real size are checked, since the count may claim more
    // booleans than the entry holds.
    facts.back_colour_erase = booleans > back_colour_erase && booleans_at + back_colour_erase < entry.size() &&
                              entry[booleans_at + back_colour_erase] == 1;
    facts.erase_characters = has_string(erase_chars).value_or(false);
    facts.repeat_character = has_string(repeat_char).value_or(false);
    return facts;
}

std::optional<bool> terminfo_entry_places_cursor(std::span<const std::uint8_t> entry) {
    const std::optional<terminfo_facts> facts = terminfo_entry_facts(entry);
    if (!facts) return std::nullopt;
    return facts->places_cursor;
}

std::optional<terminfo_facts> terminal_type_facts(const std::string& type) {
    // Only a plain name is looked up: TERM must not lead the search elsewhere.
    if (type.empty() || type[0] == '.' || type.find('/') != std::string::npos) return std::nullopt;
    static constexpr char hex_digits[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(type[0]);
    const std::string letter(1, type[0]);
    // Entries are filed under their first character or its hex code: xterm is tried as x/xterm and
    // then 78/xterm in each directory.
    const std::string hex = {hex_digits[first >> 4], hex_digits[first & 0x0F]};
    for (const std::string& directory : terminfo_directories()) {
        for (const std::string& sub : {letter, hex}) {
            const std::optional<std::vector<std::uint8_t>> entry = read_entry(directory + "/" + sub + "/" + type);
            if (!entry) continue;
            // A file that does not decode leaves the search running, so a damaged entry does not
            // hide a good one in a later directory.
            if (const std::optional<terminfo_facts> facts = terminfo_entry_facts(*entry)) return facts;
        }
    }
    return std::nullopt;
}

bool terminal_type_places_cursor(const std::string& type) {
    if (type == "dumb") return false;
    const std::optional<terminfo_facts> facts = terminal_type_facts(type);
    // An unknown type is given the benefit of the doubt; only an entry that was found and lacks
    // cursor addressing says no.
    return !facts || facts->places_cursor;
}
