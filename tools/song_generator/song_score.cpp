#include "song_score.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr std::uint32_t eighth = ticks_per_quarter / 2;
constexpr std::uint32_t sixteenth = ticks_per_quarter / 4;
constexpr std::uint32_t bar = ticks_per_quarter * 4;
constexpr std::uint32_t quarter_microseconds = 468750;  // 128 beats a minute

// The parts: their channel, General MIDI program (numbered from 0), volume,
// pan and reverb send.
struct part {
    const char* name;
    std::uint8_t channel;
    std::uint8_t program;
    std::uint8_t volume;
    std::uint8_t pan;
    std::uint8_t reverb;
};
const part lead{"Lead", 0, 81, 100, 64, 40};   // Lead 2 (sawtooth), in the middle
const part bass{"Bass", 1, 38, 108, 64, 10};   // Synth Bass 1, dry
const part pad{"Pad", 2, 89, 76, 64, 90};      // Pad 2 (warm), washed in reverb
const part arp{"Arpeggio", 3, 80, 62, 36, 50}; // Lead 1 (square), to the left
const part echo{"Echo", 4, 81, 72, 100, 70};   // the lead again, late and to the right
const part drums{"Drums", 9, 0, 104, 64, 30};  // the General MIDI drum channel

// Drum keys of the General MIDI percussion map.
constexpr std::uint8_t kick = 36;        // Bass Drum 1
constexpr std::uint8_t snare = 38;       // Acoustic Snare
constexpr std::uint8_t closed_hat = 42;  // Closed Hi-Hat
constexpr std::uint8_t open_hat = 46;    // Open Hi-Hat
constexpr std::uint8_t crash = 49;       // Crash Cymbal 1
constexpr std::uint8_t low_tom = 45;     // Low Tom
constexpr std::uint8_t high_tom = 50;    // High Tom

// The chords: the bass root, the pad's voicing and the arpeggio's four notes.
struct chord {
    const char* name;
    std::uint8_t root;
    std::uint8_t voicing[3];
    std::uint8_t arpeggio[4];
};
const chord chords[] = {
    {"Am", 45, {57, 60, 64}, {57, 60, 64, 69}},  // A minor, the home chord
    {"F", 41, {57, 60, 65}, {53, 57, 60, 65}},   // F major
    {"C", 48, {55, 60, 64}, {60, 64, 67, 72}},   // C major
    {"G", 43, {55, 59, 62}, {55, 59, 62, 67}},   // G major
    {"E", 40, {56, 59, 64}, {52, 56, 59, 64}},   // E major, the dominant
    {"Dm", 50, {57, 62, 65}, {50, 53, 57, 62}},  // D minor
};

// The sections in order: chords one per bar, the lead's melody one text per
// bar ("E5/2" is E in octave 5 for two eighths, "r/2" a rest), and what plays.
struct section {
    std::vector<const char*> chords;
    std::vector<const char*> melody;  // empty: no lead
    bool bass, drums, arpeggio, echo;
    int fade;  // 1: the arpeggio fades out over the section
};

const std::vector<const char*> verse_melody = {
    "E5/2 A5/2 G5/1 E5/1 D5/1 E5/1", "C5/3 A4/1 C5/2 D5/2", "E5/2 G5/2 E5/1 D5/1 C5/2", "D5/4 B4/2 G4/2",
    "E5/2 A5/2 B5/1 C6/1 B5/1 A5/1", "A5/3 G5/1 F5/2 E5/2", "G5/2 E5/2 C5/2 E5/2",    "D5/6 r/2",
};
const std::vector<const char*> chorus_melody = {
    "A5/1 A5/1 C6/2 A5/1 G5/1 F5/2", "G5/3 D5/1 G5/2 B5/2", "C6/4 B5/2 A5/2",  "E5/6 r/2",
    "A5/1 A5/1 C6/2 D6/2 C6/2",      "B5/3 G5/1 D6/2 B5/2", "G#5/4 B5/2 E6/2", "E6/6 r/2",
};
const std::vector<const char*> verse_chords = {"Am", "F", "C", "G", "Am", "F", "C", "G"};
const std::vector<const char*> chorus_chords = {"F", "G", "Am", "Am", "F", "G", "E", "E"};

const section sections[] = {
    {{"Am", "F", "C", "G"}, {}, false, false, true, false, 0},                // intro: pad and arpeggio
    {verse_chords, verse_melody, true, true, true, false, 0},                 // verse
    {chorus_chords, chorus_melody, true, true, true, false, 0},               // chorus
    {{"Dm", "Am", "F", "E"}, {}, true, false, true, false, 0},                // breakdown, no drums
    {verse_chords, verse_melody, true, true, true, true, 0},                  // verse with echo
    {chorus_chords, chorus_melody, true, true, true, true, 0},                // chorus with echo
    {{"Am", "F", "C", "G", "Am", "Am"}, {}, false, false, true, false, 1},    // outro, fading
};

// The arpeggio's path through the chord's four notes, one per sixteenth.
const int arpeggio_steps[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 1, 2, 3};
// The bass line over a bar, in eighths: semitones above the root.
const int bass_steps[8] = {0, 12, 0, 12, 0, 12, 7, 12};

[[noreturn]] void score_fault(const char* what, const char* text) {
    std::fprintf(stderr, "song_generator: %s: %s\n", what, text);
    std::exit(1);
}

const chord& chord_named(const char* name) {
    for (const chord& c : chords)
        if (std::strcmp(c.name, name) == 0) return c;
    score_fault("unknown chord", name);
}

// "G#5" gives 80; "r" gives -1.
int pitch_of(const std::string& name) {
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name == "r") return -1;
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') score_fault("bad note", name.c_str());
    int pitch = semitones[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#') {
        ++pitch;
        ++at;
    }
    return pitch + 12 * (std::atoi(name.c_str() + at) + 1);
}

struct score {
    std::vector<midi_track> tracks;
    midi_track& track_of(const part& p) {
        for (midi_track& t : tracks)
            if (t.name == p.name) return t;
        score_fault("unknown part", p.name);
    }
};

void add_note(midi_track& track, const part& p, int pitch, std::uint32_t start, std::uint32_t length, int velocity) {
    const auto key = static_cast<std::uint8_t>(pitch);
    const auto loudness = static_cast<std::uint8_t>(velocity < 1 ? 1 : (velocity > 127 ? 127 : velocity));
    track.events.push_back({start, 2, {static_cast<std::uint8_t>(0x90 | p.channel), key, loudness}});
    track.events.push_back({start + length, 0, {static_cast<std::uint8_t>(0x80 | p.channel), key, 0}});
}

midi_track part_track(const part& p) {
    midi_track track{p.name, {}};
    const std::uint8_t channel = p.channel;
    if (channel != drums.channel)
        track.events.push_back({0, 1, {static_cast<std::uint8_t>(0xC0 | channel), p.program}});
    track.events.push_back({0, 1, {static_cast<std::uint8_t>(0xB0 | channel), 7, p.volume}});
    track.events.push_back({0, 1, {static_cast<std::uint8_t>(0xB0 | channel), 10, p.pan}});
    track.events.push_back({0, 1, {static_cast<std::uint8_t>(0xB0 | channel), 91, p.reverb}});
    return track;
}

void play_melody(score& s, const char* text, std::uint32_t bar_start, bool with_echo) {
    std::uint32_t at = bar_start;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    for (char* token = std::strtok(buffer, " "); token != nullptr; token = std::strtok(nullptr, " ")) {
        char* slash = std::strchr(token, '/');
        if (slash == nullptr) score_fault("note without length", token);
        *slash = '\0';
        const int pitch = pitch_of(token);
        const std::uint32_t length = eighth * static_cast<std::uint32_t>(std::atoi(slash + 1));
        if (pitch >= 0) {
            const int velocity = at == bar_start ? 104 : 94;
            add_note(s.track_of(lead), lead, pitch, at, length - 20, velocity);
            if (with_echo) add_note(s.track_of(echo), echo, pitch, at + 3 * sixteenth, length - 20, velocity / 2);
        }
        at += length;
    }
    if (at != bar_start + bar) score_fault("a melody bar is not eight eighths long", text);
}

void play_drums(midi_track& track, std::uint32_t start, bool last_of_section) {
    for (int beat = 0; beat < 4; ++beat) {
        const std::uint32_t at = start + static_cast<std::uint32_t>(beat) * ticks_per_quarter;
        add_note(track, drums, kick, at, sixteenth, 108);
        if (beat % 2 == 1) add_note(track, drums, snare, at, sixteenth, 96);
        add_note(track, drums, closed_hat, at, sixteenth, 46);
        const bool open = beat == 3;
        add_note(track, drums, open ? open_hat : closed_hat, at + eighth, sixteenth, open ? 66 : 72);
    }
    if (!last_of_section) return;
    // A fill into the next section over the last beat.
    const std::uint8_t fill[4] = {snare, high_tom, low_tom, snare};
    for (int i = 0; i < 4; ++i)
        add_note(track, drums, fill[i], start + 3 * ticks_per_quarter + static_cast<std::uint32_t>(i) * sixteenth,
                 sixteenth, 80 + 8 * i);
}

void play_section(score& s, const section& part_of_song, std::uint32_t& at) {
    const int bars = static_cast<int>(part_of_song.chords.size());
    if (part_of_song.drums) add_note(s.track_of(drums), drums, crash, at, eighth, 100);
    for (int b = 0; b < bars; ++b) {
        const chord& c = chord_named(part_of_song.chords[b]);
        const bool closing = part_of_song.fade != 0 && b >= bars - 2;  // the last two bars of the song ring out
        for (std::uint8_t key : c.voicing) add_note(s.track_of(pad), pad, key, at, bar - 10, closing ? 84 : 78);
        if (part_of_song.arpeggio && !closing) {
            for (int step = 0; step < 16; ++step) {
                const int fade = part_of_song.fade != 0 ? (b * 16 + step) * 40 / ((bars - 2) * 16) : 0;
                const int velocity = (step % 4 == 0 ? 88 : 68) - fade;
                add_note(s.track_of(arp), arp, c.arpeggio[arpeggio_steps[step]],
                         at + static_cast<std::uint32_t>(step) * sixteenth, sixteenth - 10, velocity);
            }
        }
        if (part_of_song.bass) {
            for (int step = 0; step < 8; ++step)
                add_note(s.track_of(bass), bass, c.root + bass_steps[step], at + static_cast<std::uint32_t>(step) * eighth,
                         eighth - 40, step % 2 == 0 ? 104 : 84);
        } else if (closing && b == bars - 2) {
            add_note(s.track_of(bass), bass, c.root, at, bar, 96);  // the low A under the last chord
        }
        if (part_of_song.drums) play_drums(s.track_of(drums), at, b == bars - 1);
        if (!part_of_song.melody.empty()) play_melody(s, part_of_song.melody[b], at, part_of_song.echo);
        at += bar;
    }
}
}  // namespace

std::vector<midi_track> compose_song(std::uint32_t& end_tick) {
    score s;
    midi_track tempo{"Quarn", {}};
    tempo.events.push_back({0, 1, {0xFF, 0x51, 3, static_cast<std::uint8_t>(quarter_microseconds >> 16),
                                   static_cast<std::uint8_t>(quarter_microseconds >> 8),
                                   static_cast<std::uint8_t>(quarter_microseconds)}});
    tempo.events.push_back({0, 1, {0xFF, 0x58, 4, 4, 2, 24, 8}});  // 4/4
    s.tracks.push_back(tempo);
    for (const part* p : {&lead, &echo, &bass, &pad, &arp, &drums}) s.tracks.push_back(part_track(*p));

    std::uint32_t at = 0;
    for (const section& part_of_song : sections) play_section(s, part_of_song, at);
    end_tick = at;
    return s.tracks;
}
