// The General MIDI sound fonts where Debian's packages put them, in order of
// preference: without a font of its own, the music plays with the first of
// them that loads.
#pragma once

inline constexpr const char* standard_sound_fonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",           // timgm6mb-soundfont: small, loads quickly
    "/usr/share/sounds/sf2/default-GM.sf2",         // the system's chosen General MIDI font
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",         // fluid-soundfont-gm
    "/usr/share/sounds/sf3/default-GM.sf3",         // the chosen font, compressed
    "/usr/share/sounds/sf3/MuseScore_General.sf3",  // musescore-general-soundfont
    "/usr/share/soundfonts/default.sf2",            // the shared location other systems use
};
