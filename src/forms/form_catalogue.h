// The six application forms and the answer buffers they share.
#pragma once

// Each buffer holds one zero-terminated answer in code page 437; its size is
// the widest field that uses it plus one.
extern char handle[24];
extern char real_name[21];
extern char address[31];
extern char address_line_2[31];
extern char address_line_3[31];
extern char voice_number[14];
extern char data_number[14];
extern char birthday[9];
extern char sex[2];
extern char modem_speed[8];
extern char years_modeming[3];
extern char ansimation[2];
extern char language[21];
extern char uploads_per_week[4];
extern char calls_ld_boards[2];
extern char music_file_kinds[21];
extern char song_length[21];
extern char user_reference_1[50];
extern char user_reference_2[50];
extern char user_reference_3[50];
extern char board_reference_1[50];
extern char board_reference_2[50];
extern char board_reference_3[50];
extern char reason_1[77];
extern char reason_2[77];
extern char reason_3[77];
extern char board_name[21];
extern char bbs_software[18];
extern char node_count[11];
extern char hard_drive_size[11];

// Zero-fills every answer buffer, as at program start (for tests that run
// the program more than once in one process).
void reset_answer_buffers();

// Shows the form of role 1..6, takes its answers and writes its file.
// Returns after the file is written; Esc in a field throws form_abandoned
// (forms/field_editor.h) with the file closed, empty.
void run_application_form(int role);
