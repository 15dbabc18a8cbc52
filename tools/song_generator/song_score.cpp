#include "song_score.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
constexpr std::uint32_t eighth = ticks_per_quarter / 2;
constexpr std::uint32_t sixteenth = ticks_per_quarter / 4;
constexpr std::uint32_t bar = ticks_per_quarter * 4;
constexpr int steps_per_bar = 16;                       // patterns are written in sixteenths
constexpr std::uint32_t quarter_microseconds = 468750;  // 128 beats a minute
constexpr std::uint32_t staccato_gap = 20;              // ticks of silence after a played note
constexpr std::uint32_t echo_delay = 3 * sixteenth;     // a dotted eighth behind the lead
constexpr int octave = 12;

constexpr std::uint8_t note_on = 0x90;
constexpr std::uint8_t control_change = 0xB0;
constexpr std::uint8_t program_change = 0xC0;
constexpr std::uint8_t volume_control = 7;
constexpr std::uint8_t pan_control = 10;
constexpr std::uint8_t reverb_control = 91;
constexpr std::uint8_t chorus_control = 93;

// The parts: their channel, General MIDI program (numbered from 0), volume,
// pan, reverb and chorus send.
struct part {
    const char* name;
    std::uint8_t channel;
    std::uint8_t program;
    std::uint8_t volume;
    std::uint8_t pan;
    std::uint8_t reverb;
    std::uint8_t chorus;
};
const part lead{"Lead", 0, 81, 126, 64, 40, 0};         // Lead 2 (sawtooth), in the middle
const part bass{"Bass", 1, 38, 116, 64, 10, 0};         // Synth Bass 1, dry
const part pad{"Pad", 2, 89, 104, 64, 90, 40};          // Pad 2 (warm), washed in reverb
const part arp{"Arpeggio", 3, 80, 100, 36, 50, 0};      // Lead 1 (square), to the left
const part echo{"Echo", 4, 81, 118, 100, 80, 0};        // the lead again, late and to the right
const part strings{"Strings", 5, 50, 100, 44, 80, 30};  // Synth Strings 1: the counter-melody, left of centre
const part bells{"Bells", 6, 11, 116, 84, 90, 0};       // Vibraphone: the breakdown's tune, right of centre
const part drums{"Drums", 9, 0, 127, 64, 30, 0};        // the General MIDI drum channel

// Drum keys of the General MIDI percussion map.
constexpr std::uint8_t kick = 36;        // Bass Drum 1
constexpr std::uint8_t side_stick = 37;  // Side Stick
constexpr std::uint8_t snare = 38;       // Acoustic Snare
constexpr std::uint8_t clap = 39;        // Hand Clap
constexpr std::uint8_t floor_tom = 41;   // Low Floor Tom
constexpr std::uint8_t closed_hat = 42;  // Closed Hi-Hat
constexpr std::uint8_t low_tom = 45;     // Low Tom
constexpr std::uint8_t open_hat = 46;    // Open Hi-Hat
constexpr std::uint8_t mid_tom = 47;     // Low-Mid Tom
constexpr std::uint8_t crash = 49;       // Crash Cymbal 1
constexpr std::uint8_t high_tom = 50;    // High Tom
constexpr std::uint8_t ride = 51;        // Ride Cymbal 1
constexpr std::uint8_t tambourine = 54;  // Tambourine

// The chords in A minor: the bass root, the pad's voicing and the arpeggio's
// four notes.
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

// A bar of a pattern is sixteen steps. A drum line: "." silent, "g" a ghost
// stroke, "x" a stroke at the line's velocity, "X" an accent.
struct drum_line {
    std::uint8_t key;
    int velocity;
    const char* steps;
};
struct drum_pattern {
    const char* name;
    std::vector<drum_line> lines;
};
constexpr int ghost_drop = 40;   // a ghost stroke is this much softer
constexpr int accent_lift = 16;  // an accent this much harder
const drum_pattern drum_patterns[] = {
    // intro: a ticking hat and a soft kick on the half bar
    {"tick",
     {{kick, 96, "x.......x......."}, {closed_hat, 88, "x.x.x.x.x.x.x.x."}, {tambourine, 66, "....x.......x..."}}},
    // build: four on the floor under off-beat hats
    {"four", {{kick, 112, "x...x...x...x..."}, {closed_hat, 96, "..x...x...x...x."}, {clap, 84, "............x..."}}},
    // first verse: the plain beat with an open hat at the end of the bar
    {"beat",
     {{kick, 118, "x...x...x...x..."},
      {snare, 106, "....x.......x..."},
      {closed_hat, 90, "x.x.x.x.x.x.x..."},
      {open_hat, 86, "..............x."}}},
    // second verse: a syncopated kick, sixteenth hats with open off-beats, ghost snares
    {"shuffle",
     {{kick, 118, "x...x...x.x.x..."},
      {snare, 106, "....x..g....x..g"},
      {closed_hat, 82, "xgx.xgx.xgx.xgx."},
      {open_hat, 82, "..x...x...x...x."}}},
    // pre-chorus: driving sixteenth hats and a tambourine on the beats
    {"drive",
     {{kick, 118, "x...x...x...x..."},
      {snare, 108, "....x.......x.x."},
      {closed_hat, 84, "xgxgxgxgxgxgxgxg"},
      {tambourine, 78, "x...x...x...x..."}}},
    // chorus: the ride cymbal, a clap on the snare, a pushed kick
    {"ride",
     {{kick, 120, "x...x...x..xx..."},
      {snare, 108, "....x.......x..."},
      {clap, 88, "....x.......x..."},
      {ride, 102, "X.x.X.x.X.x.X.x."}}},
    // breakdown: half time on the toms, the snare on the third beat only
    {"toms",
     {{kick, 112, "x.........x....."},
      {snare, 104, "........x......."},
      {floor_tom, 100, "..x...x......x.."},
      {low_tom, 92, "...x.......x...."},
      {side_stick, 68, "....x.......x..x"},
      {ride, 76, "x...x...x...x..."}}},
    // last bar of a section: a fill down the toms over the last beat
    {"fill",
     {{kick, 118, "x...x...x......."},
      {snare, 104, "....x.......x..."},
      {closed_hat, 90, "x.x.x.x.x......."},
      {high_tom, 100, ".............x.."},
      {mid_tom, 104, "..............x."},
      {low_tom, 108, "...............x"}}},
    // last bar before a chorus: a snare roll rising to the downbeat
    {"roll", {{kick, 118, "x...x...x...x..."}, {snare, 92, "g.g.x.x.xxxxXXXX"}}},
};

// Bass and arpeggio lines: "." a rest, "-" holds the note before. A bass
// step names the interval over the chord's root; an arpeggio step the
// chord's note 0-3, or 4-7 for the same an octave higher.
struct line_pattern {
    const char* name;
    const char* steps;
};
const line_pattern bass_patterns[] = {
    {"hold", "0---------------"},    // one long root a bar
    {"pulse", "0.0.0.0.0.0.0.0."},   // straight eighths, pushing forward
    {"octave", "0.8.0.8.0.8.5.8."},  // bouncing between root and octave
    {"synco", "0..0..8.0..0..5."},   // off the beat, for the chorus
    {"walk", "0.08.0.80.08.5.8"},    // the second verse's busier line
    {"half", "0-----0-----5-8-"},    // long notes for the half-time breakdown
    {"drive", "0.80.80.0.80.85."},   // the last chorus, pushing hardest
};
const line_pattern arpeggio_patterns[] = {
    {"rise", "0.1.2.3.4.3.2.1."},     // the intro: eighths, up and down again
    {"turn", "0123212301232123"},     // the first verse's turning figure
    {"climb", "0123123423453456"},    // the pre-chorus: climbing a step each beat
    {"leap", "0426042604260426"},     // the chorus: leaping octaves
    {"spread", "0-2-4-6-7-6-4-2-"},   // the breakdown: slow and wide
    {"fall", "7654765476543210"},     // the second verse: falling from above
    {"sparkle", "4567654745676547"},  // the last chorus: an octave higher
    {"sway", "0-2-4-2-0-2-4-2-"},     // the outro: rocking gently
};
constexpr int bass_intervals[] = {0, 0, 0, 0, 0, 7, 0, 0, 12};  // by digit: 0 the root, 5 the fifth, 8 the octave

// Melodies, one text per bar: "E5/2" is E in octave 5 for two eighths, "r/2"
// a rest of two eighths. Written in A minor.
using melody = std::vector<const char*>;
const melody verse_tune = {
    "E5/2 A5/2 G5/1 E5/1 D5/1 E5/1", "C5/3 A4/1 C5/2 D5/2", "E5/2 G5/2 E5/1 D5/1 C5/2", "D5/4 B4/2 G4/2",
    "E5/2 A5/2 B5/1 C6/1 B5/1 A5/1", "A5/3 G5/1 F5/2 E5/2", "G5/2 E5/2 C5/2 E5/2",      "D5/6 r/2",
};
// the second verse: the same start, then higher and further
const melody verse_two_tune = {
    "E5/2 A5/2 G5/1 E5/1 D5/1 E5/1", "C5/3 A4/1 C5/2 D5/2", "E5/2 G5/2 E5/1 D5/1 C5/2", "D5/4 B4/2 G4/2",
    "A5/2 C6/2 B5/1 A5/1 G5/1 E5/1", "F5/3 E5/1 D5/2 C5/2", "E5/2 G5/2 C6/2 B5/1 G5/1", "D6/4 B5/2 G5/2",
};
const melody pre_chorus_tune = {"F5/2 E5/2 D5/2 A4/2", "C5/3 B4/1 A4/2 E5/2", "F5/2 A5/2 D6/2 C6/2", "B5/4 G#5/2 E5/2"};
const melody chorus_tune = {
    "A5/1 A5/1 C6/2 A5/1 G5/1 F5/2", "G5/3 D5/1 G5/2 B5/2", "C6/4 B5/2 A5/2",  "E5/6 r/2",
    "A5/1 A5/1 C6/2 D6/2 C6/2",      "B5/3 G5/1 D6/2 B5/2", "G#5/4 B5/2 E6/2", "E6/6 r/2",
};
const melody solo_tune = {
    "A5/1 C6/1 E6/1 C6/1 A5/1 E5/1 A5/2",
    "F5/1 A5/1 C6/1 F6/1 E6/2 C6/2",
    "G5/1 C6/1 E6/1 G6/1 E6/2 D6/2",
    "D6/3 B5/1 G5/2 D5/2",
    "E6/1 D6/1 C6/1 B5/1 C6/2 A5/2",
    "C6/1 B5/1 A5/1 G5/1 A5/2 F5/2",
    "G#5/2 B5/2 E6/2 D6/2",
    "B5/6 r/2",
};
// counter-melodies for the strings, under the lead
const melody verse_counter = {
    "E4/4 A4/4", "C5/6 A4/2", "G4/4 E4/4", "D4/2 G4/2 B4/2 D5/2",
    "C5/4 E5/4", "F5/4 C5/4", "E5/4 G4/4", "B4/2 D5/2 G5/4",
};
const melody pre_chorus_counter = {"A4/4 F4/4", "E4/4 A4/4", "D5/4 F5/4", "E5/4 G#4/4"};
const melody chorus_counter = {
    "C5/4 A4/4", "B4/4 D5/4", "C5/8", "E5/4 C5/4", "A4/4 C5/4", "D5/4 B4/4", "B4/4 G#4/4", "B4/8",
};
const melody lift_counter = {"C5/8", "D5/8", "B4/8", "G#4/4 B4/4"};
const melody intro_bells = {"E6/3 C6/1 A5/4", "C6/3 A5/1 F5/4", "G5/2 C6/2 E6/4", "D6/4 B5/4"};
// the outro: the intro's call again, then a last A that rings with the chord
const melody outro_bells = {
    "E6/3 C6/1 A5/4", "C6/3 A5/1 F5/4", "G5/2 C6/2 E6/4", "D6/4 B5/4",
    "C6/3 A5/1 E5/4", "A5/3 F5/1 C5/4", "A5/8",           "r/8",
};
const melody breakdown_bells = {
    "D6/3 A5/1 F5/4", "E5/3 C5/1 A4/4", "F5/2 A5/2 C6/4",      "B5/4 G#5/4",
    "D6/3 A5/1 F6/4", "E6/3 C6/1 A5/4", "F6/2 C6/2 A5/2 C6/2", "B5/6 r/2",
};

using progression = std::vector<const char*>;
const progression intro_chords = {"Am", "F", "C", "G"};
const progression verse_chords = {"Am", "F", "C", "G", "Am", "F", "C", "G"};
const progression pre_chorus_chords = {"Dm", "Am", "Dm", "E"};
const progression chorus_chords = {"F", "G", "Am", "Am", "F", "G", "E", "E"};
const progression breakdown_chords = {"Dm", "Am", "F", "E", "Dm", "Am", "F", "E"};
const progression solo_chords = {"Am", "F", "C", "G", "Am", "F", "E", "E"};
const progression lift_chords = {"F", "G", "E", "E"};
const progression outro_chords = {"Am", "F", "C", "G", "Am", "F", "Am", "Am"};

// The sections in order. Patterns are named from the tables above; null is
// silence for that part, an empty melody likewise. The fill replaces the
// drums' last bar.
struct section {
    const char* name;
    int transpose;  // semitones above A minor
    const progression& chords;
    const melody& lead_tune;
    bool with_echo;
    const melody& counter;  // the strings
    const melody& bell_tune;
    const char* bass_line;
    const char* arpeggio_line;
    const char* drum_bar;
    const char* drum_fill;
    bool crash;   // a crash cymbal on the first beat
    bool ending;  // the arpeggio fades and the last two bars ring out
};
const melody none;
constexpr int lifted = 2;  // the last chorus, a tone up
const section sections[] = {
    // the vibraphone's call over the pad, an arpeggio up and down, held bass notes and a ticking hat
    {"intro", 0, intro_chords, none, false, none, intro_bells, "hold", "rise", "tick", nullptr, false, false},
    // four on the floor arrives, the bass pulses, a snare roll leads in
    {"build", 0, intro_chords, none, false, none, none, "pulse", "turn", "four", "roll", false, false},
    // the lead's tune over the plain beat
    {"verse", 0, verse_chords, verse_tune, false, none, none, "octave", "turn", "beat", "fill", true, false},
    // a new tune over D minor, the hats in sixteenths, rolling into the chorus
    {"pre-chorus", 0, pre_chorus_chords, pre_chorus_tune, false, none, none, "pulse", "climb", "drive", "roll", false,
     false},
    // the ride cymbal and a syncopated bass
    {"chorus", 0, chorus_chords, chorus_tune, false, none, none, "synco", "leap", "ride", "fill", true, false},
    // no lead: the vibraphone's tune over half-time toms
    {"breakdown", 0, breakdown_chords, none, false, none, breakdown_bells, "half", "spread", "toms", "fill", false,
     false},
    // the verse again with a new second half, the echo, the strings' counter-melody and a busier groove
    {"verse-2", 0, verse_chords, verse_two_tune, true, verse_counter, none, "walk", "fall", "shuffle", "fill", true,
     false},
    // the pre-chorus with the echo and the strings
    {"pre-chorus-2", 0, pre_chorus_chords, pre_chorus_tune, true, pre_chorus_counter, none, "pulse", "climb", "drive",
     "roll", false, false},
    // the chorus with the echo and the strings
    {"chorus-2", 0, chorus_chords, chorus_tune, true, chorus_counter, none, "synco", "leap", "ride", "fill", true,
     false},
    // a new tune for the lead, with its echo
    {"solo", 0, solo_chords, solo_tune, true, none, none, "octave", "fall", "shuffle", "fill", true, false},
    // a tone up: the strings alone over a pulse, rolling into the last chorus
    {"lift", lifted, lift_chords, none, false, lift_counter, none, "pulse", "climb", "drive", "roll", false, false},
    // the chorus in B minor, everything playing, the arpeggio an octave up
    {"last-chorus", lifted, chorus_chords, chorus_tune, true, chorus_counter, none, "drive", "sparkle", "ride", "fill",
     true, false},
    // the vibraphone's call again while the arpeggio fades over half-time toms; the last two bars ring out
    {"outro", lifted, outro_chords, none, false, none, outro_bells, "hold", "sway", "toms", nullptr, true, true},
};

// Velocities of the pitched parts.
constexpr int lead_accent = 118, lead_velocity = 108;  // first note of a bar, the rest
constexpr int echo_percent = 72;                       // the echo's share of the lead's velocity
constexpr int counter_velocity = 92, bell_velocity = 104;
constexpr int bass_accent = 122, bass_velocity = 106;  // on the beat, off it
constexpr int arpeggio_accent = 104, arpeggio_velocity = 84;
constexpr int arpeggio_fade = 44;  // how far the arpeggio falls over the outro
constexpr int pad_velocity = 84, pad_ringing_velocity = 92;
constexpr int crash_velocity = 104;
constexpr int ringing_bars = 2;      // the song's last bars, where only pad, bass and cymbal sound
constexpr std::uint32_t tail = bar;  // silence after the last note, for the reverb to die away in

[[noreturn]] void score_fault(const char* what, const char* text) {
    std::fprintf(stderr, "song_generator: %s: %s\n", what, text);
    std::exit(1);
}

const chord& chord_named(const char* name) {
    for (const chord& c : chords)
        if (std::strcmp(c.name, name) == 0) return c;
    score_fault("unknown chord", name);
}

const drum_pattern& drum_pattern_named(const char* name) {
    for (const drum_pattern& p : drum_patterns)
        if (std::strcmp(p.name, name) == 0) return p;
    score_fault("unknown drum pattern", name);
}

template <std::size_t count>
const char* steps_named(const line_pattern (&patterns)[count], const char* name) {
    for (const line_pattern& p : patterns)
        if (std::strcmp(p.name, name) == 0) {
            if (std::strlen(p.steps) != steps_per_bar) score_fault("a pattern is not sixteen steps", name);
            return p.steps;
        }
    score_fault("unknown pattern", name);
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
    return pitch + octave * (std::atoi(name.c_str() + at) + 1);
}

std::uint8_t data_byte(int value) { return static_cast<std::uint8_t>(value < 1 ? 1 : (value > 127 ? 127 : value)); }
std::uint32_t at_step(std::uint32_t bar_start, int step) {
    return bar_start + static_cast<std::uint32_t>(step) * sixteenth;
}

struct score {
    std::vector<midi_track> tracks;
    midi_track& track_of(const part& p) {
        for (midi_track& t : tracks)
            if (t.name == p.name) return t;
        score_fault("unknown part", p.name);
    }
    // A note ends as a note-on of velocity 0, so that running status holds.
    void note(const part& p, int pitch, std::uint32_t start, std::uint32_t length, int velocity) {
        const std::uint8_t status = note_on | p.channel;
        midi_track& track = track_of(p);
        track.events.push_back({start, 2, {status, data_byte(pitch), data_byte(velocity)}});
        track.events.push_back({start + length, 0, {status, data_byte(pitch), 0}});
    }
};

midi_track part_track(const part& p) {
    midi_track track{p.name, {}};
    const std::uint8_t control = control_change | p.channel;
    if (p.channel != drums.channel)
        track.events.push_back({0, 1, {static_cast<std::uint8_t>(program_change | p.channel), p.program}});
    track.events.push_back({0, 1, {control, volume_control, p.volume}});
    track.events.push_back({0, 1, {control, pan_control, p.pan}});
    track.events.push_back({0, 1, {control, reverb_control, p.reverb}});
    track.events.push_back({0, 1, {control, chorus_control, p.chorus}});
    return track;
}

// One bar of a melody; the first note of the bar is accented.
void play_tune_bar(score& s, const part& p, const char* text, std::uint32_t bar_start, std::uint32_t delay,
                   int transpose, int accent, int velocity) {
    std::uint32_t at = bar_start;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    for (char* token = std::strtok(buffer, " "); token != nullptr; token = std::strtok(nullptr, " ")) {
        char* slash = std::strchr(token, '/');
        if (slash == nullptr) score_fault("note without length", token);
        *slash = '\0';
        const int pitch = pitch_of(token);
        const std::uint32_t length = eighth * static_cast<std::uint32_t>(std::atoi(slash + 1));
        if (pitch >= 0)
            s.note(p, pitch + transpose, at + delay, length - staccato_gap, at == bar_start ? accent : velocity);
        at += length;
    }
    if (at != bar_start + bar) score_fault("a melody bar is not eight eighths long", text);
}

// Steps of a bass or arpeggio line: each sounding step lasts until the next
// step that is not a hold.
template <typename pitch_of_step>
void play_line_bar(score& s, const part& p, const char* steps, std::uint32_t bar_start, int velocity_drop, int accent,
                   int velocity, pitch_of_step pitch) {
    for (int step = 0; step < steps_per_bar; ++step) {
        if (steps[step] == '.' || steps[step] == '-') continue;
        int length = 1;
        while (step + length < steps_per_bar && steps[step + length] == '-') ++length;
        const int loudness = (step % 4 == 0 ? accent : velocity) - velocity_drop;
        s.note(p, pitch(steps[step]), at_step(bar_start, step),
               static_cast<std::uint32_t>(length) * sixteenth - staccato_gap, loudness);
    }
}

void play_drum_bar(score& s, const drum_pattern& pattern, std::uint32_t bar_start) {
    for (const drum_line& line : pattern.lines) {
        if (std::strlen(line.steps) != steps_per_bar) score_fault("a drum line is not sixteen steps", pattern.name);
        for (int step = 0; step < steps_per_bar; ++step) {
            const char stroke = line.steps[step];
            if (stroke == '.') continue;
            const int velocity = stroke == 'g'   ? line.velocity - ghost_drop
                                 : stroke == 'X' ? line.velocity + accent_lift
                                                 : line.velocity;
            s.note(drums, line.key, at_step(bar_start, step), sixteenth, velocity);
        }
    }
}

void play_chord_parts(score& s, const section& part_of_song, const chord& c, int bar_index, int bars,
                      std::uint32_t at) {
    const int t = part_of_song.transpose;
    const bool ringing = part_of_song.ending && bar_index >= bars - ringing_bars;
    for (std::uint8_t key : c.voicing)
        s.note(pad, key + t, at, bar - staccato_gap, ringing ? pad_ringing_velocity : pad_velocity);
    if (ringing) {
        if (bar_index == bars - ringing_bars)
            s.note(bass, c.root + t, at, ringing_bars * bar - staccato_gap, bass_accent);
        return;
    }
    if (part_of_song.bass_line != nullptr)
        play_line_bar(s, bass, steps_named(bass_patterns, part_of_song.bass_line), at, 0, bass_accent, bass_velocity,
                      [&](char step) { return c.root + t + bass_intervals[step - '0']; });
    if (part_of_song.arpeggio_line != nullptr) {
        const int fade = part_of_song.ending ? bar_index * arpeggio_fade / (bars - ringing_bars) : 0;
        play_line_bar(s, arp, steps_named(arpeggio_patterns, part_of_song.arpeggio_line), at, fade, arpeggio_accent,
                      arpeggio_velocity, [&](char step) {
                          const int index = step - '0';
                          return c.arpeggio[index % 4] + t + octave * (index / 4);
                      });
    }
}

void play_section(score& s, const section& part_of_song, std::uint32_t& at) {
    const int bars = static_cast<int>(part_of_song.chords.size());
    const int t = part_of_song.transpose;
    if (part_of_song.crash) s.note(drums, crash, at, eighth, crash_velocity);
    for (int b = 0; b < bars; ++b) {
        const bool last = b == bars - 1;
        const bool ringing = part_of_song.ending && b >= bars - ringing_bars;
        play_chord_parts(s, part_of_song, chord_named(part_of_song.chords[static_cast<std::size_t>(b)]), b, bars, at);
        if (ringing && b == bars - ringing_bars) s.note(drums, crash, at, eighth, crash_velocity);
        if (part_of_song.drum_bar != nullptr && !ringing) {
            const char* pattern =
                last && part_of_song.drum_fill != nullptr ? part_of_song.drum_fill : part_of_song.drum_bar;
            play_drum_bar(s, drum_pattern_named(pattern), at);
        }
        const std::size_t index = static_cast<std::size_t>(b);
        if (!part_of_song.lead_tune.empty()) {
            play_tune_bar(s, lead, part_of_song.lead_tune[index], at, 0, t, lead_accent, lead_velocity);
            if (part_of_song.with_echo)
                play_tune_bar(s, echo, part_of_song.lead_tune[index], at, echo_delay, t,
                              lead_accent * echo_percent / 100, lead_velocity * echo_percent / 100);
        }
        if (!part_of_song.counter.empty())
            play_tune_bar(s, strings, part_of_song.counter[index], at, 0, t, counter_velocity, counter_velocity);
        if (!part_of_song.bell_tune.empty())
            play_tune_bar(s, bells, part_of_song.bell_tune[index], at, 0, t, bell_velocity, bell_velocity);
        at += bar;
    }
}

void check_lengths(const section& part_of_song) {
    const std::size_t bars = part_of_song.chords.size();
    for (const melody* m : {&part_of_song.lead_tune, &part_of_song.counter, &part_of_song.bell_tune})
        if (!m->empty() && m->size() != bars) score_fault("a melody is not as long as its section", part_of_song.name);
}

midi_track tempo_track() {
    midi_track tempo{"Quarn", {}};
    tempo.events.push_back(
        {0,
         1,
         {0xFF, 0x51, 3, static_cast<std::uint8_t>(quarter_microseconds >> 16),
          static_cast<std::uint8_t>(quarter_microseconds >> 8), static_cast<std::uint8_t>(quarter_microseconds)}});
    tempo.events.push_back({0, 1, {0xFF, 0x58, 4, 4, 2, 24, 8}});  // 4/4
    return tempo;
}
}  // namespace

double seconds_at(std::uint32_t tick) {
    return static_cast<double>(tick) / ticks_per_quarter * quarter_microseconds / 1e6;
}

composed_song compose_song() {
    composed_song song;
    score s;
    s.tracks.push_back(tempo_track());
    for (const part* p : {&lead, &echo, &strings, &bells, &bass, &pad, &arp, &drums})
        s.tracks.push_back(part_track(*p));

    std::uint32_t at = 0;
    for (const section& part_of_song : sections) {
        check_lengths(part_of_song);
        const std::uint32_t start = at;
        play_section(s, part_of_song, at);
        song.sections.push_back({part_of_song.name, start, at});
    }
    song.tracks = std::move(s.tracks);
    song.end_tick = at + tail;
    return song;
}
