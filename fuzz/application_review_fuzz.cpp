// The reviewer's reader and the log's escaping on arbitrary files:
//  1. every file is answered, with a reason whenever it is no application;
//  2. an application's text is valid UTF-8 without a control character but
//     its line feeds, one line feed for each 0D 0A 0D of the file;
//  3. the log's form of any text holds no control byte, quote or backslash
//     but its escapes, and is valid UTF-8.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "forms/application_files.h"
#include "forms/application_review.h"
#include "fuzz_support.h"
#include "platform/pc_codes/utf8_scan.h"
#include "platform/system/call_log.h"

namespace {

// Valid UTF-8 whose characters are none of the C0 controls but those allowed.
void check_text(std::string_view text, std::string_view allowed_controls, const char* what) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        const utf8_scan scanned = scan_utf8({bytes + at, text.size() - at});
        if (scanned.state != utf8_state::complete) fuzz_fail("%s: no UTF-8 at byte %zu", what, at);
        const char32_t character = scanned.character;
        if ((character < 0x20 || character == 0x7F) &&
            allowed_controls.find(static_cast<char>(character)) == std::string_view::npos)
            fuzz_fail("%s: the control character U+%04X at byte %zu", what, static_cast<unsigned>(character), at);
        at += scanned.length;
    }
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    if (const std::optional<role> which = application_role(bytes, reason)) {
        const std::string text = application_utf8(bytes);
        check_text(text, "\n", "an application's text");
        if (count_of(text, "\n") != count_of(bytes, "\r\n\r"))
            fuzz_fail("%zu lines of text for %zu line ends", count_of(text, "\n"), count_of(bytes, "\r\n\r"));
        if (count_of(bytes, "\r\n\r") != application_file_shape(*which).size())
            fuzz_fail("an application of %zu lines accepted for a role of %zu", count_of(bytes, "\r\n\r"),
                      application_file_shape(*which).size());
    } else if (reason.empty()) {
        fuzz_fail("a file refused without a reason");
    }
    const std::string logged = call_log_text(bytes);
    check_text(logged, "", "the log's form");
    for (std::size_t at = 0; at < logged.size(); ++at) {
        if (logged[at] == '"') fuzz_fail("a quote in the log's form");
        if (logged[at] == '\\' && logged.compare(at, 2, "\\x") != 0) fuzz_fail("a backslash of no escape");
    }
    return 0;
}
