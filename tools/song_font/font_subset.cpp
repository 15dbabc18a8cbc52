#include "font_subset.h"

#include <algorithm>
#include <set>

#include "music/midi_file_check.h"

namespace {
constexpr int channel_count = 16;
constexpr int drum_channel = 9;  // channel 10 as musicians count
constexpr std::uint16_t drum_bank = 128;
constexpr std::uint8_t note_on = 0x90;
constexpr std::uint8_t control_change = 0xB0;
constexpr std::uint8_t program_change = 0xC0;
constexpr std::uint8_t bank_select = 0;  // the controller of the bank's most significant part
// The guard of zero points the format asks for after every sample.
constexpr std::uint32_t sample_guard = 46;

std::size_t preset_count(const sound_font_file& font) { return font.presets.size() - 1; }  // less the terminal

std::vector<std::size_t> presets_at(const sound_font_file& font, std::uint16_t bank, std::uint16_t program) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < preset_count(font); ++i)
        if (font.presets[i].bank == bank && font.presets[i].preset == program) found.push_back(i);
    return found;
}

// The presets a program change selects (all, where the font holds the same
// bank and program twice).
std::vector<std::size_t> selected_presets(const sound_font_file& font, bool drums, std::uint16_t bank,
                                          std::uint16_t program) {
    if (drums) {
        std::vector<std::size_t> found = presets_at(font, drum_bank, program);
        return found.empty() ? presets_at(font, drum_bank, 0) : found;
    }
    std::vector<std::size_t> found = presets_at(font, bank, program);
    if (found.empty()) found = presets_at(font, 0, program);
    if (found.empty()) found = presets_at(font, 0, 0);
    return found;
}

struct channel_walk {
    bool drums = false;
    std::uint16_t bank = 0;
    std::vector<std::size_t> current;  // the presets the channel plays on now
    std::set<std::size_t> ever;        // every preset it plays on at some time
    std::set<std::uint32_t> tracks;    // the tracks its notes and selections come from
    played_notes notes;                // all of its notes
};

struct zone_range {
    int key_low = 0, key_high = 127, velocity_low = 0, velocity_high = 127;
};

// A zone's generators [first, last) and its range.
zone_range range_of(const std::vector<generator>& generators, std::size_t first, std::size_t last) {
    zone_range range;
    for (std::size_t g = first; g < last; ++g) {
        const int low = generators[g].amount & 0xFF;
        const int high = generators[g].amount >> 8;
        if (generators[g].kind == key_range_generator) {
            range.key_low = low;
            range.key_high = high;
        } else if (generators[g].kind == velocity_range_generator) {
            range.velocity_low = low;
            range.velocity_high = high;
        }
    }
    return range;
}

played_notes notes_inside(const played_notes& notes, const zone_range& range) {
    played_notes inside;
    for (int key = range.key_low; key <= std::min(range.key_high, 127); ++key)
        for (int velocity = range.velocity_low; velocity <= std::min(range.velocity_high, 127); ++velocity)
            if (notes[static_cast<std::size_t>(key * 128 + velocity)])
                inside.set(static_cast<std::size_t>(key * 128 + velocity));
    return inside;
}

// The generator that ends a zone and names what it plays, if it has one.
std::optional<std::uint16_t> terminal_target(const std::vector<generator>& generators, std::size_t first,
                                             std::size_t last, std::uint16_t kind) {
    if (first == last || generators[last - 1].kind != kind) return std::nullopt;
    return generators[last - 1].amount;
}

// One level of zones (the presets over the instruments, or the instruments
// over the samples) and the notes that reach each header's zones.
struct zone_level {
    const std::vector<zone_bag>& bags;
    const std::vector<generator>& generators;
    std::uint16_t target_kind;
    const std::vector<bool>& playable;  // by target: what the synthesizer plays (no sample in ROM)
};

struct zone_choice {
    std::vector<std::size_t> zones;  // the zones kept, in order: the global one first when there is one
};

// The zones of header `index` (bags [first, last)) that the notes reach,
// and what each kept zone points at with the notes that reach through it.
zone_choice choose_zones(const zone_level& level, std::size_t first, std::size_t last, const played_notes& notes,
                         std::vector<played_notes>& reached_targets) {
    zone_choice choice;
    for (std::size_t zone = first; zone < last; ++zone) {
        const std::size_t g_first = level.bags[zone].generator;
        const std::size_t g_last = level.bags[zone + 1].generator;
        const std::optional<std::uint16_t> target =
            terminal_target(level.generators, g_first, g_last, level.target_kind);
        if (!target) {
            if (zone == first) choice.zones.push_back(zone);  // the global zone; any other such is never played
            continue;
        }
        const played_notes inside = notes_inside(notes, range_of(level.generators, g_first, g_last));
        if (inside.none() || *target >= reached_targets.size() || !level.playable[*target]) continue;
        choice.zones.push_back(zone);
        reached_targets[*target] |= inside;
    }
    return choice;
}

// Copies the kept zones' bags, generators and modulators to the end of the
// new tables, the terminal generator of each pointed at its new target.
void copy_zones(const std::vector<std::size_t>& zones, const std::vector<zone_bag>& bags,
                const std::vector<generator>& generators, const std::vector<modulator>& modulators,
                std::uint16_t target_kind, const std::vector<std::uint16_t>& new_target,
                std::vector<zone_bag>& out_bags, std::vector<generator>& out_generators,
                std::vector<modulator>& out_modulators) {
    for (std::size_t zone : zones) {
        out_bags.push_back(
            {static_cast<std::uint16_t>(out_generators.size()), static_cast<std::uint16_t>(out_modulators.size())});
        for (std::size_t g = bags[zone].generator; g < bags[zone + 1].generator; ++g) {
            generator copy = generators[g];
            if (g + 1 == bags[zone + 1].generator && copy.kind == target_kind) copy.amount = new_target[copy.amount];
            out_generators.push_back(copy);
        }
        for (std::size_t m = bags[zone].modulator; m < bags[zone + 1].modulator; ++m)
            out_modulators.push_back(modulators[m]);
    }
}

// The terminal records of a level's zone tables.
void finish_zone_tables(std::vector<zone_bag>& bags, std::vector<generator>& generators,
                        std::vector<modulator>& modulators) {
    bags.push_back({static_cast<std::uint16_t>(generators.size()), static_cast<std::uint16_t>(modulators.size())});
    generators.push_back({0, 0});
    modulators.push_back({});
}

record_name terminal_name(const char* text) {
    record_name name{};
    std::copy(text, text + std::char_traits<char>::length(text), name.begin());
    return name;
}
}  // namespace

std::optional<std::vector<played_notes>> notes_by_preset(const sound_font_file& font, const std::uint8_t* song,
                                                         std::size_t song_length, std::string& error) {
    std::vector<song_event> events;
    if (!check_song(song, song_length, [&](const song_event& event) { events.push_back(event); })) {
        error = "the song is not a standard MIDI file the program plays";
        return std::nullopt;
    }
    // The player sends events of one tick track by track, each track's in order.
    std::stable_sort(events.begin(), events.end(),
                     [](const song_event& a, const song_event& b) { return a.tick < b.tick; });

    channel_walk channels[channel_count];
    std::vector<played_notes> notes(preset_count(font));
    for (int c = 0; c < channel_count; ++c) {
        channels[c].drums = c == drum_channel;
        channels[c].current = presets_at(font, channels[c].drums ? drum_bank : 0, 0);  // no fallback at a reset
        channels[c].ever.insert(channels[c].current.begin(), channels[c].current.end());
    }
    for (const song_event& event : events) {
        if (event.status >= 0xF0) {
            error = "the song has system-exclusive messages";
            return std::nullopt;
        }
        channel_walk& channel = channels[event.status & 0x0F];
        const std::uint8_t kind = event.status & 0xF0;
        if (kind == control_change && event.data1 == bank_select) {
            channel.tracks.insert(event.track);
            if (!channel.drums) channel.bank = event.data2;
        } else if (kind == program_change) {
            channel.tracks.insert(event.track);
            channel.current = selected_presets(font, channel.drums, channel.bank, event.data1);
            channel.ever.insert(channel.current.begin(), channel.current.end());
        } else if (kind == note_on && event.data2 != 0) {
            channel.tracks.insert(event.track);
            const std::size_t note = static_cast<std::size_t>(event.data1) * 128 + event.data2;
            channel.notes.set(note);
            for (std::size_t preset : channel.current) notes[preset].set(note);
        }
    }
    for (const channel_walk& channel : channels)
        if (channel.tracks.size() > 1)
            for (std::size_t preset : channel.ever) notes[preset] |= channel.notes;
    return notes;
}

sound_font_file font_subset(const sound_font_file& font, const std::vector<played_notes>& notes) {
    sound_font_file out;
    out.info = font.info;

    // The presets' zones, and the notes that reach each instrument.
    const std::size_t instrument_count = font.instruments.size() - 1;
    const std::size_t sample_count = font.sample_headers.size() - 1;
    std::vector<played_notes> instrument_notes(instrument_count);
    std::vector<std::pair<std::size_t, zone_choice>> kept_presets;
    const std::vector<bool> every_instrument(instrument_count, true);
    const zone_level preset_level{font.preset_bags, font.preset_generators, instrument_generator, every_instrument};
    for (std::size_t p = 0; p < preset_count(font); ++p) {
        if (notes[p].none()) continue;
        kept_presets.emplace_back(
            p, choose_zones(preset_level, font.presets[p].bag, font.presets[p + 1].bag, notes[p], instrument_notes));
    }
    // The instruments' zones, and the notes that reach each sample.
    std::vector<played_notes> sample_notes(sample_count);
    std::vector<std::pair<std::size_t, zone_choice>> kept_instruments;
    std::vector<bool> sample_in_file(sample_count);
    for (std::size_t s = 0; s < sample_count; ++s)
        sample_in_file[s] = (font.sample_headers[s].type & rom_sample_flag) == 0;
    const zone_level instrument_level{font.instrument_bags, font.instrument_generators, sample_generator,
                                      sample_in_file};
    std::vector<std::uint16_t> new_instrument(instrument_count, 0);
    for (std::size_t i = 0; i < instrument_count; ++i) {
        if (instrument_notes[i].none()) continue;
        new_instrument[i] = static_cast<std::uint16_t>(kept_instruments.size());
        kept_instruments.emplace_back(i, choose_zones(instrument_level, font.instruments[i].bag,
                                                      font.instruments[i + 1].bag, instrument_notes[i], sample_notes));
    }
    // The samples, each with the points after it that the format keeps as
    // its guard: whatever the synthesizer reads past a sample's end, it
    // reads here too.
    std::vector<bool> kept_sample(sample_count);
    std::vector<std::uint16_t> new_sample(sample_count, 0);
    for (std::size_t s = 0, n = 0; s < sample_count; ++s) {
        kept_sample[s] = sample_notes[s].any();
        if (kept_sample[s]) new_sample[s] = static_cast<std::uint16_t>(n++);
    }
    const std::uint32_t points = static_cast<std::uint32_t>(font.samples.size() / 2);
    for (std::size_t s = 0; s < sample_count; ++s) {
        if (!kept_sample[s]) continue;
        const sample_header& header = font.sample_headers[s];
        const std::size_t at = out.samples.size() / 2;
        const std::size_t copied = std::min(header.end + sample_guard, points) - header.start;
        const std::size_t kept = header.end - header.start + sample_guard;
        const auto from = static_cast<std::ptrdiff_t>(header.start);
        out.samples.insert(out.samples.end(), font.samples.begin() + 2 * from,
                           font.samples.begin() + 2 * (from + static_cast<std::ptrdiff_t>(copied)));
        out.samples.resize(2 * (at + kept), 0);
        if (!font.extra_bits.empty()) {
            out.extra_bits.insert(out.extra_bits.end(), font.extra_bits.begin() + from,
                                  font.extra_bits.begin() + from + static_cast<std::ptrdiff_t>(copied));
            out.extra_bits.resize(at + kept, 0);
        }
        // Every address moves by the same amount (unsigned: an offset before
        // the start wraps back alike).
        const std::uint32_t shift = static_cast<std::uint32_t>(at) - header.start;
        sample_header moved = header;
        moved.start += shift;
        moved.end += shift;
        moved.loop_start += shift;
        moved.loop_end += shift;
        // A stereo pair keeps its link when both halves are kept; a half kept
        // alone is the mono sample it is to the synthesizer.
        if (moved.link < sample_count && kept_sample[moved.link]) {
            moved.link = new_sample[moved.link];
        } else if (moved.type != mono_sample) {
            moved.link = 0;
            moved.type = mono_sample;
        }
        out.sample_headers.push_back(moved);
    }
    sample_header end_of_samples{};
    end_of_samples.name = terminal_name("EOS");
    out.sample_headers.push_back(end_of_samples);

    for (const auto& [i, choice] : kept_instruments) {
        instrument_header header = font.instruments[i];
        header.bag = static_cast<std::uint16_t>(out.instrument_bags.size());
        out.instruments.push_back(header);
        copy_zones(choice.zones, font.instrument_bags, font.instrument_generators, font.instrument_modulators,
                   sample_generator, new_sample, out.instrument_bags, out.instrument_generators,
                   out.instrument_modulators);
    }
    out.instruments.push_back({terminal_name("EOI"), static_cast<std::uint16_t>(out.instrument_bags.size())});
    finish_zone_tables(out.instrument_bags, out.instrument_generators, out.instrument_modulators);

    for (const auto& [p, choice] : kept_presets) {
        preset_header header = font.presets[p];
        header.bag = static_cast<std::uint16_t>(out.preset_bags.size());
        out.presets.push_back(header);
        copy_zones(choice.zones, font.preset_bags, font.preset_generators, font.preset_modulators, instrument_generator,
                   new_instrument, out.preset_bags, out.preset_generators, out.preset_modulators);
    }
    preset_header end_of_presets{};
    end_of_presets.name = terminal_name("EOP");
    end_of_presets.bag = static_cast<std::uint16_t>(out.preset_bags.size());
    out.presets.push_back(end_of_presets);
    finish_zone_tables(out.preset_bags, out.preset_generators, out.preset_modulators);
    return out;
}
