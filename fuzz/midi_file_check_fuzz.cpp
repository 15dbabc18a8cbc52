// The song check of midi_prepare_output on arbitrary files. The substitute
// driver is started once, silent, and every input is handed to it as a song
// block of exactly the input's bytes (so that any read past the end is
// caught); its answer must agree with song_last_tick, and a song it accepts
// has a positive last tick.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "music/midi_driver.h"
#include "music/midi_file_check.h"
#include "music/music_state.h"
#include "music/song_list.h"
#include "music/substitute_driver.h"

namespace {
constexpr std::string_view silent_driver = "QUARN MIDI DRIVER 1.00\noutput = silent\n";

// True when the driver is up; without a sound font only the check itself runs.
bool driver_started() {
    static const bool started = [] {
        music.driver = substitute_driver;
        music.driver_entry = reinterpret_cast<const std::uint8_t*>(silent_driver.data());
        music.driver_length = silent_driver.size();
        if (midi_init() == 0) return true;
        std::fputs("midi_file_check: the driver did not start (no sound font?); only the check runs\n", stderr);
        return false;
    }();
    return started;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size > 0) std::memcpy(bytes, data, size);
    const std::optional<int> last_tick = song_last_tick(bytes, size);
    if (last_tick && *last_tick <= 0) fuzz_fail("a song accepted with last tick %d", *last_tick);
    if (driver_started()) {
        song_block block{size, bytes};
        const bool accepted = midi_prepare_output(&block) == 0;
        if (accepted != last_tick.has_value()) fuzz_fail("the driver and the check disagree about a song");
    }
    std::free(bytes);
    return 0;
}
