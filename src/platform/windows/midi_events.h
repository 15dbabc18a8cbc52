// A Standard MIDI File as the timed channel messages a MIDI output is sent:
// every track merged in time order, ticks turned into microseconds through
// the file's tempo changes. Pure, so that the Windows player's timing can be
// proved anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct timed_midi_message {
    std::int64_t microseconds;  // from the start of the song
    std::uint32_t message;      // status in bits 0-7, data bytes in bits 8-15 and 16-23
};

struct midi_timeline {
    std::vector<timed_midi_message> messages;
    std::int64_t length_microseconds = 0;  // when the last event of any track falls
};

// The file's channel messages in the order they are played (system-exclusive
// and meta events are left out; tempo changes are applied). False when the
// bytes are no Standard MIDI File (no header, no track, a track cut short).
bool midi_timeline_of(const std::uint8_t* bytes, std::size_t length, midi_timeline& timeline);

// The message with its note-on velocity scaled by `gain` (1 keeps it), at
// most 127; a note-on keeps at least velocity 1, since 0 would end the note.
std::uint32_t midi_message_with_gain(std::uint32_t message, double gain);
