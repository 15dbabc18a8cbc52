/*
 * Finds the driver file, reads it into an allocated block and hands both the block and the aligned
 * image inside it to the caller. The path found is kept in the shared music state, where
 * driver_file_path reads it until the next load or forget_driver_file clears it. Once the file is
 * open, each way out of load_driver closes the handle, and a failed read also frees the block.
 */
#include "music/driver_loader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "music/failure_causes.h"
#include "music/memory_blocks.h"
#include "music/music_state.h"
#include "platform/system/environment.h"
#include "platform/system/file_search.h"
#include "screen/text_console.h"

namespace {
constexpr std::uintptr_t image_alignment = 16;

// The candidate path in the buffer if it fits, with room for the zero.
bool make_candidate(char (&candidate)[driver_path_size], const char* directory, const char* name) {
    const int length = std::snprintf(candidate, sizeof candidate, "%s%s", directory, name);
    // snprintf returns the length the full path needs, even when it was cut, so 99 characters fit
    // the 100-byte buffer and 100 do not.
    return length >= 0 && static_cast<std::size_t>(length) < sizeof candidate;
}

// The first place that holds the file: the "DRV" directory under "SOUND"
// (a value too long for the buffer is passed by), then the current directory.
bool find_driver_file(char (&candidate)[driver_path_size], const char* name) {
    const std::optional<std::string> sound = environment_value("SOUND");
    if (sound && make_candidate(candidate, (*sound + "/DRV/").c_str(), name) && ordinary_file_exists(candidate))
        return true;
    return make_candidate(candidate, "", name) && ordinary_file_exists(candidate);
}
}  // namespace

loaded_driver load_driver(const char* name) {
    // Cleared first, so that a failed search does not leave the path of an earlier driver behind.
    music.driver_path[0] = '\0';
    char candidate[driver_path_size];
    if (!find_driver_file(candidate, name)) {
        console_print("\nDriver file %s does not exist.", name);
        note_failure_cause(failure_cause::driver_not_found);
        return {};
    }
    // Stored before the file is opened, so the path can still be named when opening or reading
    // fails.
    std::memcpy(music.driver_path, candidate, sizeof music.driver_path);
    const int handle = open_for_reading(candidate);
    if (handle == -1) {
        // The cause is noted before printing, because printing may change errno.
        note_failure_cause(failure_cause::driver_unreadable, candidate, open_failure_reason(errno));
        console_print("Open %s error.\n", candidate);
        return {};
    }
    const std::uint32_t length = file_length(handle);
    if (length > largest_driver_file) {
        console_print("\nDriver file %s is too large.", candidate);
        note_failure_cause(failure_cause::driver_too_large, candidate);
        close_file(handle);
        return {};
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(length + block_slack));
    if (block == nullptr) {
        console_print("Memory allocation error\n");
        close_file(handle);
        return {};
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    // Moves the start up to the next multiple of 16: a remainder of 8 moves it 8 bytes, a
    // remainder of 1 moves it 15. The outer remainder turns a move of 16 into 0 for a block
    // already aligned; without it the image could run past the 15 spare bytes.
    std::uint8_t* image = block + ((image_alignment - start % image_alignment) % image_alignment);
    std::size_t count_read = 0;  // a short read is accepted; only what was read is the image
    if (const int error = read_file(handle, image, length, count_read); error != 0) {
        note_failure_errno(failure_cause::driver_unreadable, candidate, error);
        std::free(block);
        close_file(handle);
        return {};
    }
    close_file(handle);
    return {.image = image, .length = count_read, .block = block};
}

const char* driver_file_path() { return music.driver_path; }

void forget_driver_file() { music.driver_path[0] = '\0'; }
