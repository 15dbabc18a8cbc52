// The six application forms and the answer buffers they share.
#pragma once

#include "forms/application_settings.h"
#include "forms/roles.h"

// The answer buffers the six forms share, one for the whole program. Each
// holds one zero-terminated answer in code page 437; its size is the widest
// field that uses it plus one.
struct answer_buffers {
    char handle[24];
    char real_name[21];
    char address[31];
    char address_line_2[31];
    char address_line_3[31];
    char voice_number[14];
    char data_number[14];
    char birthday[9];
    char sex[2];
    char modem_speed[8];
    char years_modeming[3];
    char ansimation[2];
    char language[21];
    char uploads_per_week[4];
    char calls_ld_boards[2];
    char music_file_kinds[21];
    char song_length[21];
    char user_reference_1[50];
    char user_reference_2[50];
    char user_reference_3[50];
    char board_reference_1[50];
    char board_reference_2[50];
    char board_reference_3[50];
    char reason_1[77];
    char reason_2[77];
    char reason_3[77];
    char board_name[21];
    char bbs_software[18];
    char node_count[11];
    char hard_drive_size[11];
};

extern answer_buffers answers;

// The phone template into voice_number and data_number, the date template
// into birthday (forms/field_masks.h); every other answer stays. The main
// cycle calls it before every menu.
void reset_masked_answers();

// Every answer buffer zero-filled as at program start, and the masked ones
// holding their templates as before every menu (for tests that run the
// program more than once in one process).
void reset_answers();

// Shows the role's form, takes its answers and writes its file.
// Returns after the file is written, or at once, drawing nothing, when the
// file cannot be made; Esc in a field throws form_abandoned
// (forms/field_editor.h) with the file closed, as it was.
void run_application_form(role which, const application_settings& settings);
