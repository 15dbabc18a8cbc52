// The drop-file reader on arbitrary files, three ways:
//  1. it answers every file, with a reason whenever it refuses one;
//  2. the same file with CR LF line ends instead of LF reads the same;
//  3. what it accepts makes a caller's directory name that stays in its
//     directory: "<number>-" and then only letters, digits, '-', '_' and
//     '.', no leading dot and no "..", of bounded length.
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "platform/door/door_session.h"
#include "platform/door/drop_file.h"

namespace {

bool read(const std::string& text, drop_file& drop, std::string& error) {
    return drop_file_read({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, drop, error);
}

bool same(const drop_file& a, const drop_file& b) {
    return a.kind == b.kind && a.comm == b.comm && a.handle == b.handle && a.user_number == b.user_number &&
           a.alias == b.alias && a.real_name == b.real_name && a.minutes_left == b.minutes_left && a.node == b.node &&
           a.page_length == b.page_length;
}

void check_directory_name(const drop_file& drop) {
    const std::string name = caller_directory_name(drop.user_number, drop.alias);
    const std::string number = std::to_string(drop.user_number) + "-";
    if (name.compare(0, number.size(), number) != 0) fuzz_fail("the directory name does not begin with the number");
    const std::string alias = name.substr(number.size());
    if (alias.empty() || alias.size() > alias_name_limit) fuzz_fail("an alias part of %zu bytes", alias.size());
    if (alias.front() == '.') fuzz_fail("the alias part begins with a dot");
    if (alias.find("..") != std::string::npos) fuzz_fail("the alias part holds \"..\"");
    for (const char c : alias) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        if (!kept) fuzz_fail("the alias part holds the byte 0x%02X", static_cast<unsigned char>(c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    drop_file drop;
    std::string error;
    const bool accepted = read(text, drop, error);
    if (!accepted && error.empty()) fuzz_fail("a file refused without a reason");
    if (accepted) {
        if (drop.user_number < 1) fuzz_fail("a user number of %ld accepted", drop.user_number);
        if (drop.minutes_left < 0) fuzz_fail("a time left of %ld accepted", drop.minutes_left);
        check_directory_name(drop);
    }
    // Only files whose lines end in LF alone (no CR anywhere) can be turned
    // to CR LF without changing a line.
    if (text.find('\r') == std::string::npos && size <= drop_file_limit / 2) {
        std::string crlf;
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        drop_file other;
        std::string other_error;
        const bool other_accepted = read(crlf, other, other_error);
        if (other_accepted != accepted || (accepted && !same(drop, other)))
            fuzz_fail("the file with CR LF line ends reads differently");
    }
    return 0;
}
