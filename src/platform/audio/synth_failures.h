// Finding out why the synthesizer refused a sound font or an output, once
// FluidSynth has said no, and noting it (platform/system/failure_causes.h).
#pragma once

#include "platform/audio/synth_player.h"

// Looks at the file: missing, unreadable, a directory, not a SoundFont
// file, or one that FluidSynth would not load.
void note_sound_font_failure(const char* path);

// The sound server and the card for the system's sound; for a file, why it
// cannot be written (a file that was not there before is not left behind).
void note_output_failure(synth_output_kind kind, const char* file_path);
