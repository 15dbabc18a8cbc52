// The telnet filter: what the caller types comes through without telnet's
// commands, the negotiation is answered once and never looped, the window
// size is read, and Enter's three forms are one key.
#include "platform/door/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes integers so that values above 127 and zeros can be listed as they are. Each is pushed on
// singly, so a 0 becomes a byte of the text where a plain C string would end at it.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (const int value : values) text.push_back(static_cast<char>(value));
    return text;
}

struct filtered {
    std::string data;
    std::string replies;
};

// Collects the output of one call in fresh strings, so a test sees what these bytes alone
// produced. The filter is passed by reference and carries its negotiation state, and any half-read
// command, on to the next call.
filtered take(telnet_filter& filter, const std::string& in) {
    filtered out;
    telnet_take(filter, {reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}, out.data, out.replies);
    return out;
}

// A filter whose opening requests have gone out.
telnet_filter started() {
    // The opening bytes are dropped here, but the call still matters: it puts the filter in the
    // state of having asked, and the negotiation tests rely on that when an agreement gets no
    // reply.
    telnet_filter filter;
    std::string opening;
    telnet_start(filter, opening);
    return filter;
}

TEST(telnet_filter, opens_with_echo_sga_binary_and_window_size) {
    telnet_filter filter;
    std::string opening;
    telnet_start(filter, opening);
    // Six commands of three bytes: 255 begins each, 251 is WILL and 253 is DO, and the option
    // comes last. We offer echo (1), suppress-go-ahead (3) and binary (0), and ask the caller for
    // 3, window size (31) and 0. The order is compared too.
    EXPECT_EQ(opening, bytes({255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 3, 255, 253, 31, 255, 253, 0}));
}

struct command_case {
    const char* name;
    std::string in;
    std::string data;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of dumping the struct.
void PrintTo(const command_case& c, std::ostream* out) { *out << c.name; }

class telnet_commands : public testing::TestWithParam<command_case> {};

// Every command is taken out of the data, whole, also when it arrives one
// byte at a time.
TEST_P(telnet_commands, leave_only_the_callers_bytes) {
    const command_case& c = GetParam();
    telnet_filter whole = started();
    EXPECT_EQ(take(whole, c.in).data, c.data);
    telnet_filter piecewise = started();
    std::string data;
    // One byte a call puts a break inside each command, even between 255 and what follows it, so
    // the filter has to remember where it stood. The pieces joined must equal what the whole text
    // gave.
    for (const char byte : c.in) data += take(piecewise, std::string(1, byte)).data;
    EXPECT_EQ(data, c.data);
}

// A subnegotiation runs from 255 250 to 255 240, and a doubled 255 inside it is a value, not the
// start of its end. The overlong case has 100 bytes of content: they must be swallowed up to the
// end mark, with none leaking out as typed text, and the k behind it must still arrive.
const command_case command_cases[] = {
    {"plain_bytes", "abc\x82\xe9", "abc\x82\xe9"},
    {"doubled_iac_is_0xff", bytes({'a', 255, 255, 'b'}), bytes({'a', 255, 'b'})},
    {"negotiation", bytes({'a', 255, 251, 31, 'b', 255, 253, 1, 'c'}), "abc"},
    {"nop_and_are_you_there", bytes({'x', 255, 241, 255, 246, 'y'}), "xy"},
    {"window_size", bytes({'a', 255, 250, 31, 0, 80, 0, 25, 255, 240, 'b'}), "ab"},
    {"window_size_with_a_doubled_255", bytes({255, 250, 31, 0, 255, 255, 0, 25, 255, 240, 'z'}), "z"},
    {"overlong_subnegotiation", std::string(bytes({255, 250, 24})) + std::string(100, 'q') + bytes({255, 240, 'k'}),
     "k"},
    {"terminal_type_subnegotiation", bytes({255, 250, 24, 0, 'A', 'N', 'S', 'I', 255, 240, '!'}), "!"},
};

INSTANTIATE_TEST_SUITE_P(bytes, telnet_commands, testing::ValuesIn(command_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(telnet_filter, reads_the_window_size_and_says_it_changed) {
    telnet_filter filter = started();
    // The caller first agrees to report its size (WILL 31), then sends width and height as two
    // bytes each, high byte first: 0 132 is 132 and 0 50 is 50.
    take(filter, bytes({255, 251, 31, 255, 250, 31, 0, 132, 0, 50, 255, 240}));
    EXPECT_EQ(filter.width, 132);
    EXPECT_EQ(filter.height, 50);
    EXPECT_TRUE(filter.size_changed);
    // A byte of 255 in the size arrives doubled.
    filter.size_changed = false;
    // The doubled 255 counts once, so the width is 1 * 256 + 255 = 511. The flag was cleared just
    // before, so finding it set again proves that this report set it.
    take(filter, bytes({255, 250, 31, 1, 255, 255, 0, 24, 255, 240}));
    EXPECT_EQ(filter.width, 511);
    EXPECT_EQ(filter.height, 24);
    EXPECT_TRUE(filter.size_changed);
}

TEST(telnet_filter, ignores_a_window_size_of_the_wrong_length) {
    telnet_filter filter = started();
    // Three bytes of size instead of four. The width stays at 0 although its two bytes did arrive,
    // so a short report is dropped whole and not applied in part.
    take(filter, bytes({255, 250, 31, 0, 80, 0, 255, 240}));
    EXPECT_FALSE(filter.size_changed);
    EXPECT_EQ(filter.width, 0);
}

struct negotiation_case {
    const char* name;
    std::string in;
    std::string replies;
};

void PrintTo(const negotiation_case& c, std::ostream* out) { *out << c.name; }

class telnet_negotiation : public testing::TestWithParam<negotiation_case> {};

TEST_P(telnet_negotiation, answers_each_request_once) {
    telnet_filter filter = started();
    EXPECT_EQ(take(filter, GetParam().in).replies, GetParam().replies);
}

// Here 253 is DO, 254 DONT, 251 WILL and 252 WONT. A DO is refused with WONT and a WILL with DONT,
// so 255 253 24 is answered by 255 252 24. Silence where nothing changes is what keeps two ends
// from answering each other for ever.
const negotiation_case negotiation_cases[] = {
    // Answers to our own requests are not answered again.
    {"agreement_to_ours", bytes({255, 253, 1, 255, 253, 3, 255, 251, 31, 255, 251, 3}), ""},
    {"refusal_of_ours", bytes({255, 254, 1, 255, 252, 31}), ""},
    // Options we do not take are refused, each time it is asked.
    {"unknown_do", bytes({255, 253, 24}), bytes({255, 252, 24})},
    {"unknown_will", bytes({255, 251, 39}), bytes({255, 254, 39})},
    {"linemode_twice", bytes({255, 251, 34, 255, 251, 34}), bytes({255, 254, 34, 255, 254, 34})},
    // Switching off what is off needs no answer.
    {"dont_what_is_off", bytes({255, 254, 24, 255, 252, 24}), ""},
};

INSTANTIATE_TEST_SUITE_P(requests, telnet_negotiation, testing::ValuesIn(negotiation_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(telnet_filter, a_request_after_agreement_is_not_answered_and_a_later_change_is) {
    telnet_filter filter = started();
    take(filter, bytes({255, 253, 1}));  // DO ECHO: the answer to our WILL ECHO
    EXPECT_TRUE(filter.ours[telnet_echo].on);
    EXPECT_EQ(take(filter, bytes({255, 253, 1})).replies, "") << "already so";
    // The option was on, so this is a real change and has to be confirmed. After it no request of
    // ours is pending, which is why the next DO counts as the caller's own request and gets a
    // WILL.
    EXPECT_EQ(take(filter, bytes({255, 254, 1})).replies, bytes({255, 252, 1})) << "DONT ECHO: WONT ECHO";
    EXPECT_FALSE(filter.ours[telnet_echo].on);
    EXPECT_EQ(take(filter, bytes({255, 253, 1})).replies, bytes({255, 251, 1})) << "DO ECHO again: WILL ECHO";
}

TEST(telnet_filter, binary_holds_only_where_both_sides_agree) {
    telnet_filter filter = started();
    // DO 0 settles our sending side alone. The caller's side waits for its WILL 0, and a later
    // WONT 0 takes the agreement away again.
    take(filter, bytes({255, 253, 0}));
    EXPECT_FALSE(telnet_binary_both(filter));
    take(filter, bytes({255, 251, 0}));
    EXPECT_TRUE(telnet_binary_both(filter));
    take(filter, bytes({255, 252, 0}));
    EXPECT_FALSE(telnet_binary_both(filter));
}

// A caller who floods requests (every verb for every option, turned on and
// off again and again) never gets more answer than it sent: the answers to
// a read are bounded by the read, whatever the line brings.
TEST(telnet_filter, answers_a_flood_with_no_more_bytes_than_it_sent) {
    telnet_filter filter;
    std::string opening;
    telnet_start(filter, opening);
    std::string flood;
    for (int round = 0; round < 3; ++round) {
        for (int verb = 251; verb <= 254; ++verb) {
            for (int option = 0; option < 256; ++option) flood += bytes({255, verb, option});
        }
    }
    const filtered out = take(filter, flood);
    EXPECT_EQ(out.data, "");
    EXPECT_LE(out.replies.size(), flood.size());
    EXPECT_GT(out.replies.size(), 0u);
}

TEST(telnet_escape, doubles_0xff_and_never_sends_a_bare_cr) {
    telnet_filter filter = started();
    std::string out;
    // A CR gets a NUL after it unless an LF follows in the same text: the one before c is padded,
    // the CR LF pair is left alone, and the last one is padded because nothing follows it. A pair
    // split over two calls would therefore not stay a pair.
    telnet_escape(filter, bytes({'a', 255, 'b', '\r', 'c', '\r', '\n', '\r'}), out);
    EXPECT_EQ(out, bytes({'a', 255, 255, 'b', '\r', 0, 'c', '\r', '\n', '\r', 0}));
}

TEST(telnet_escape, sends_cr_as_it_is_once_we_send_binary) {
    telnet_filter filter = started();
    take(filter, bytes({255, 253, 0}));  // DO BINARY
    std::string out;
    // Our side's agreement is enough to drop the NUL, since the caller has not offered binary
    // here. The 255 is doubled all the same, because it begins a command in binary mode too.
    telnet_escape(filter, bytes({'\r', 'x', 255}), out);
    EXPECT_EQ(out, bytes({'\r', 'x', 255, 255}));
}

struct enter_case {
    const char* name;
    std::vector<std::string> pieces;  // as they arrive
    std::string keys;
};

void PrintTo(const enter_case& c, std::ostream* out) { *out << c.name; }

class enter_forms : public testing::TestWithParam<enter_case> {};

TEST_P(enter_forms, are_one_cr) {
    const enter_case& c = GetParam();
    enter_fold fold;
    std::string keys;
    // The fold object lives across the pieces, so an LF or NUL that opens one read can still be
    // matched with the CR that ended the read before.
    for (const std::string& piece : c.pieces) fold_enter(fold, piece, keys);
    EXPECT_EQ(keys, c.keys);
}

// A CR at the very end is in the keys without any further call, so it is not held back to see what
// follows. One LF or NUL after it is then swallowed: from CR 0 0 72 the first 0 goes as padding,
// and the second stays to form the key 0 72.
const enter_case enter_cases[] = {
    {"cr_nul", {bytes({'a', '\r', 0, 'b', '\r', 0})}, "a\rb\r"},
    {"cr_lf", {"a\r\nb\r\n"}, "a\rb\r"},
    {"cr_alone", {"a\rb\r"}, "a\rb\r"},
    {"cr_then_lf_in_the_next_read", {"a\r", "\nb"}, "a\rb"},
    {"cr_then_nul_in_the_next_read", {"a\r", bytes({0, 'b'})}, "a\rb"},
    {"two_enters_as_cr_lf", {"\r\n\r\n"}, "\r\r"},
    {"a_lone_lf_is_ctrl_j", {"a\nb"}, "a\nb"},
    // A DOORWAY key keeps its NUL, but for one right after Enter.
    {"doorway_key_after_a_letter", {bytes({'a', 0, 72})}, bytes({'a', 0, 72})},
    {"doorway_key_after_padded_enter", {bytes({'\r', 0, 0, 72})}, bytes({'\r', 0, 72})},
};

INSTANTIATE_TEST_SUITE_P(bytes, enter_forms, testing::ValuesIn(enter_cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
