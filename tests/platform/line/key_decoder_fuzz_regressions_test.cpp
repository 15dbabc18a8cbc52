// Key streams that fuzzing found mishandled, kept as regression cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line/key_decoder.h"

namespace {
using namespace std::chrono_literals;
using clock_point = std::chrono::steady_clock::time_point;
const clock_point start{std::chrono::seconds(1000)};

std::vector<int> take_codes(key_stream& stream, clock_point now) {
    std::vector<int> codes;
    while (auto code = key_stream_next(stream, now)) codes.push_back(*code);
    return codes;
}

// The bytes in pieces of `piece` bytes arriving 1 ms apart, then the wait.
std::vector<int> decode_in_pieces(const std::string& bytes, std::size_t piece) {
    key_stream stream;
    std::vector<int> codes;
    clock_point now = start;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        key_stream_add(stream, {reinterpret_cast<const std::uint8_t*>(part.data()), part.size()}, now);
        for (int code : take_codes(stream, now)) codes.push_back(code);
        now += 1ms;
    }
    for (int code : take_codes(stream, now + escape_wait)) codes.push_back(code);
    return codes;
}

struct long_sequence_case {
    const char* what;
    std::string bytes;
    std::vector<int> codes;
};

std::ostream& operator<<(std::ostream& out, const long_sequence_case& entry) { return out << entry.what; }

class long_sequences : public testing::TestWithParam<long_sequence_case> {};

// A sequence longer than the decoder keeps was cut after its first 64 bytes
// and the rest came through as typed characters ("0000@" and so on).
TEST_P(long_sequences, leave_no_characters_behind) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{255}}) {
        EXPECT_EQ(decode_in_pieces(GetParam().bytes, piece), GetParam().codes) << "in pieces of " << piece;
    }
}

const long_sequence_case long_sequence_cases[] = {
    {"csi_of_99_parameter_bytes", "\x1b[" + std::string(99, '0') + "@z", {'z'}},
    {"ss3_of_70_parameter_bytes", "\x1bO" + std::string(70, ';') + "Pz", {'z'}},
    {"alt_csi_of_200_bytes_with_intermediates", "\x1b\x1b[" + std::string(200, '1') + "!#qz", {'z'}},
    // A byte that no sequence holds ends the long one and is the next key.
    {"cut_by_a_control_code", "\x1b[" + std::string(80, '5') + "\rz", {'\r', 'z'}},
    // What follows the long sequence is decoded as usual.
    {"followed_by_an_arrow", "\x1b[" + std::string(65, '2') + "~\x1b[A", {0, 72}},
};

INSTANTIATE_TEST_SUITE_P(fuzz, long_sequences, testing::ValuesIn(long_sequence_cases),
                         [](const testing::TestParamInfo<long_sequence_case>& test) {
                             return std::string(test.param.what);
                         });
}  // namespace
