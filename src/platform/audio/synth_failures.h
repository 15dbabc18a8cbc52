// Finding out why the synthesizer refused a sound font or an output, once
// FluidSynth has said no.
#pragma once

#include "platform/audio/synth_player.h"

// Looks at the file: missing, unreadable, a directory, not a SoundFont
// file, or one that FluidSynth would not load.
synth_failure_note sound_font_failure(const char* path);

// The sound server and the card for the system's sound; for a file, why it
// cannot be written (a file that was not there before is not left behind).
// None for the silent output: nothing of the user's can be at fault.
synth_failure_note output_failure(synth_output_kind kind, const char* file_path);
