/*
 * Splits a telnet line into the caller's data and the negotiation mixed into it, and prepares
 * bytes for the way back. telnet_start queues the opening requests, then telnet_take runs each
 * received byte through a state machine whose whole state is in telnet_filter, so input can be cut
 * anywhere. Option verbs end in negotiate, which updates one telnet_side and appends an answer
 * when one is due; window sizes are stored in the filter. telnet_escape reads the negotiated
 * BINARY state, while fold_enter keeps its own state in enter_fold.
 */
#include "platform/door/telnet_filter.h"

namespace {

constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t nul = 0x00;

// What we agree to do, and what we let the caller do.
bool we_do(std::uint8_t option) { return option == telnet_echo || option == telnet_sga || option == telnet_binary; }
// Each option that telnet_start requests must be accepted here or in we_do, or the caller's
// agreement to it would be refused.
bool they_may(std::uint8_t option) { return option == telnet_naws || option == telnet_sga || option == telnet_binary; }

void send(std::string& replies, std::uint8_t verb, std::uint8_t option) {
    replies.push_back(static_cast<char>(telnet_iac));
    replies.push_back(static_cast<char>(verb));
    replies.push_back(static_cast<char>(option));
}

void ask(telnet_side& side, std::string& replies, std::uint8_t verb, std::uint8_t option) {
    side.asked = true;
    send(replies, verb, option);
}

// A request to switch an option on or off, or the answer to ours. A side
// that changes state answers unless the change answers our own request;
// a request for what is already so is not answered (no negotiation loops).
void negotiate(telnet_side& side, bool wanted, bool supported, std::uint8_t yes, std::uint8_t no, std::uint8_t option,
               std::string& replies) {
    const bool answer_to_us = side.asked;
    // Cleared by whatever arrives first, so one request silences one answer at most; a later
    // change by the caller is answered again.
    side.asked = false;
    if (wanted && !supported) {
        send(replies, no, option);
        return;
    }
    // A refusal of our request also ends here: the side was still off, so nothing changes and
    // nothing is sent.
    if (wanted == side.on) return;
    side.on = wanted;
    if (!answer_to_us) send(replies, wanted ? yes : no, option);
}

void take_option(telnet_filter& filter, std::uint8_t option, std::string& replies) {
    switch (filter.verb) {
    case telnet_will:
        negotiate(filter.theirs[option], true, they_may(option), telnet_do, telnet_dont, option, replies);
        break;
    case telnet_wont:
        // Switching off can't be refused, so support is passed as true.
        negotiate(filter.theirs[option], false, true, telnet_do, telnet_dont, option, replies);
        break;
    case telnet_do:
        negotiate(filter.ours[option], true, we_do(option), telnet_will, telnet_wont, option, replies);
        break;
    default:  // DONT
        negotiate(filter.ours[option], false, true, telnet_will, telnet_wont, option, replies);
        break;
    }
}

void end_subnegotiation(telnet_filter& filter) {
    // Exactly five bytes: the option, then width and height, high byte first. 31, 0, 80, 0, 24
    // gives 80 by 24, and 1, 44 as a width gives 300.
    if (!filter.sub_overflow && filter.sub_count == 5 && filter.sub[0] == telnet_naws) {
        filter.width = filter.sub[1] << 8 | filter.sub[2];
        filter.height = filter.sub[3] << 8 | filter.sub[4];
        filter.size_changed = true;
    }
    filter.sub_count = 0;
    filter.sub_overflow = false;
}

void keep_sub_byte(telnet_filter& filter, std::uint8_t byte) {
    // The capacity check keeps the index inside sub; a 17th byte only sets the overflow mark,
    // which makes the whole subnegotiation ignored.
    if (filter.sub_count < telnet_sub_capacity) {
        filter.sub[filter.sub_count++] = byte;
    } else {
        filter.sub_overflow = true;
    }
}

void take_byte(telnet_filter& filter, std::uint8_t byte, std::string& data, std::string& replies) {
    switch (filter.phase) {
    case telnet_phase::data:
        if (byte == telnet_iac) {
            filter.phase = telnet_phase::command;
        } else {
            data.push_back(static_cast<char>(byte));
        }
        return;
    case telnet_phase::command:
        if (byte == telnet_iac) {
            data.push_back(static_cast<char>(byte));  // IAC IAC: the byte 0xFF typed
            // Back to plain data, or the next typed byte would be read as a command.
            filter.phase = telnet_phase::data;
        } else if (byte >= telnet_will) {
            // IAC was handled above, so only 251 to 254 get here: the four verbs. The verb is kept
            // because its option byte may come in a later call.
            filter.verb = byte;
            filter.phase = telnet_phase::option;
        } else if (byte == telnet_sb) {
            filter.sub_count = 0;
            filter.sub_overflow = false;
            filter.phase = telnet_phase::subnegotiation;
        } else {
            filter.phase = telnet_phase::data;  // NOP, AYT, BREAK and the like: nothing for us
        }
        return;
    case telnet_phase::option:
        take_option(filter, byte, replies);
        filter.phase = telnet_phase::data;
        return;
    case telnet_phase::subnegotiation:
        if (byte == telnet_iac) {
            filter.phase = telnet_phase::sub_command;
        } else {
            keep_sub_byte(filter, byte);
        }
        return;
    case telnet_phase::sub_command:
        if (byte == telnet_iac) {
            // A doubled IAC is one byte of 255, so a window 255 columns wide still counts five
            // bytes.
            keep_sub_byte(filter, byte);
            filter.phase = telnet_phase::subnegotiation;
        } else {
            // IAC SE ends it; any other command there ends it too, broken.
            if (byte != telnet_se) filter.sub_overflow = true;
            // Runs after the overflow mark is set, so a broken subnegotiation is discarded without
            // touching the size.
            end_subnegotiation(filter);
            filter.phase = telnet_phase::data;
        }
        return;
    }
}

}  // namespace

// Call this before taking the caller's answers: without the asked marks, its agreements would look
// like new requests and be answered.
void telnet_start(telnet_filter& filter, std::string& replies) {
    ask(filter.ours[telnet_echo], replies, telnet_will, telnet_echo);
    ask(filter.ours[telnet_sga], replies, telnet_will, telnet_sga);
    ask(filter.ours[telnet_binary], replies, telnet_will, telnet_binary);
    ask(filter.theirs[telnet_sga], replies, telnet_do, telnet_sga);
    ask(filter.theirs[telnet_naws], replies, telnet_do, telnet_naws);
    ask(filter.theirs[telnet_binary], replies, telnet_do, telnet_binary);
}

void telnet_take(telnet_filter& filter, std::span<const std::uint8_t> bytes, std::string& data, std::string& replies) {
    for (const std::uint8_t byte : bytes) take_byte(filter, byte, data, replies);
}

bool telnet_binary_both(const telnet_filter& filter) {
    return filter.ours[telnet_binary].on && filter.theirs[telnet_binary].on;
}

void telnet_escape(const telnet_filter& filter, std::string_view bytes, std::string& out) {
    // Only our own direction matters here, since these bytes go to the caller.
    const bool binary = filter.ours[telnet_binary].on;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        out.push_back(bytes[i]);
        if (byte == telnet_iac) {
            // The CR rule looks no further than this call: a lone CR becomes 0D 00, CR LF passes
            // unchanged, and a CR that ends the bytes gets its NUL whatever the next call brings.
            out.push_back(bytes[i]);
        } else if (byte == carriage_return && !binary &&
                   (i + 1 == bytes.size() || static_cast<std::uint8_t>(bytes[i + 1]) != line_feed)) {
            out.push_back(static_cast<char>(nul));
        }
    }
}

void fold_enter(enter_fold& fold, std::string_view bytes, std::string& out) {
    for (const char character : bytes) {
        const auto byte = static_cast<std::uint8_t>(character);
        const bool follows_cr = fold.after_cr;
        // Updated before the skip, so only one byte is dropped per CR: CR LF LF gives CR LF, and
        // CR CR LF gives two CRs. The flag outlives the call, so a CR and its LF may arrive
        // separately.
        fold.after_cr = byte == carriage_return;
        if (follows_cr && (byte == line_feed || byte == nul)) continue;
        out.push_back(character);
    }
}
