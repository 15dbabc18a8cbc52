#include "music/song_font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/system/file_search.h"

namespace {
constexpr std::uint64_t fnv_offset_basis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnv_prime = 0x100000001b3ULL;

// What the comment says before the hash, and how many hexadecimal digits
// follow.
constexpr std::string_view hash_lead = "Made for the song with FNV-1a hash ";
constexpr std::size_t hash_digits = 16;

// The INFO list comes first in a SoundFont and is small: this much of the
// file holds it whole in every font the build makes.
constexpr std::size_t info_room = 4096;
constexpr std::size_t chunk_head = 8;  // name and little-endian size

std::uint32_t little_endian_32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::string hash_text(std::uint64_t hash) {
    char text[hash_digits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The ICMT text of the INFO list at the start of the bytes, or empty.
std::string_view info_comment(const std::uint8_t* bytes, std::size_t length) {
    if (length < 12 + 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "sfbk", 4) != 0 ||
        std::memcmp(bytes + 12, "LIST", 4) != 0 || std::memcmp(bytes + 20, "INFO", 4) != 0)
        return {};
    const std::size_t list_end = std::min<std::size_t>(length, 20 + std::size_t{little_endian_32(bytes + 16)});
    for (std::size_t at = 24; at + chunk_head <= list_end;) {
        const std::size_t size = little_endian_32(bytes + at + 4);
        const std::size_t body = at + chunk_head;
        if (size > list_end - body) return {};
        if (std::memcmp(bytes + at, "ICMT", 4) == 0) {
            const auto* text = reinterpret_cast<const char*>(bytes + body);
            return std::string_view(text, strnlen(text, size));
        }
        at = body + size + (size & 1);
    }
    return {};
}
}  // namespace

std::uint64_t song_hash(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t hash = fnv_offset_basis;
    for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * fnv_prime;
    return hash;
}

std::string made_font_comment(std::uint64_t song, const std::string& source_name) {
    return std::string(hash_lead) + hash_text(song) + ": the presets, instruments, zones and samples of " +
           source_name + " that its notes reach.";
}

bool sound_font_made_for(const char* font_path, std::uint64_t song) {
    const int handle = open_for_reading(font_path);
    if (handle == -1) return false;
    std::uint8_t head[info_room];
    std::size_t count = 0;
    const int error = read_file(handle, head, sizeof head, count);
    close_file(handle);
    if (error != 0) return false;
    const std::string_view comment = info_comment(head, count);
    const std::string wanted = std::string(hash_lead) + hash_text(song);
    return comment.substr(0, wanted.size()) == wanted;
}
