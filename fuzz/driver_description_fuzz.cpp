// The driver description parser on arbitrary images: the version of the
// first line and the settings after it. An image that yields settings has a
// valid version; a file output always names its file.
#include <string_view>

#include "fuzz_support.h"
#include "music/driver_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const std::uint16_t version = description_version(image);
    const std::optional<driver_description> description = read_description(image);
    if (description && version == 0) fuzz_fail("settings read from an image without a version");
    if (description && description->output == synth_output_kind::file && description->output_file.empty())
        fuzz_fail("a file output without a file");
    return 0;
}
