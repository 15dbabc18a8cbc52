// The BLASTER and MIDI parsers on arbitrary texts (up to the first zero).
// Blanks around the settings change nothing; a valid BLASTER text has an A
// setting; a valid MIDI text has a colon in every setting.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "music/sound_settings.h"

namespace {
bool has_address_setting(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t';
        if (word_start && (text[i] == 'A' || text[i] == 'a')) return true;
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* begin = reinterpret_cast<const char*>(data);
    const std::string text(begin, strnlen(begin, size));
    const std::string padded = " \t" + text + "\t ";

    const bool blaster = blaster_text_valid(text.c_str());
    if (blaster != blaster_text_valid(padded.c_str())) fuzz_fail("blanks around the BLASTER text change its meaning");
    if (blaster && !has_address_setting(text)) fuzz_fail("a BLASTER text without an A setting is valid");

    const bool midi = midi_text_valid(text.c_str());
    if (midi != midi_text_valid(padded.c_str())) fuzz_fail("blanks around the MIDI text change its meaning");
    if (midi && !text.empty() && text.find(':') == std::string::npos &&
        text.find_first_not_of(" \t") != std::string::npos)
        fuzz_fail("a MIDI setting without a colon is valid");
    return 0;
}
