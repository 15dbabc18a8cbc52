#include "forms/application_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "forms/form_fields.h"
#include "forms/roles.h"
#include "platform/system/text_file_writer.h"
#include "screen/text_console.h"

namespace {
// The file of the form in progress.
text_file application_stream;

const char* application_file_name(role which) { return facts_of(which).file_name; }

constexpr int notice_row = 25;  // below every screen the forms and the menu draw
constexpr pc_colour notice_colour = pc_colour::light_red;

// One line naming the file and the reason, and how to go on, centred on the
// bottom row (never reaching column 80, whose cell would scroll the screen),
// shown until a key is pressed. A long reason is cut so the line fits.
void show_file_failure(const char* action, role which, int result) {
    static const char way_on[] = ". Press a key.";
    char head[screen_columns];
    std::snprintf(head, sizeof head, "Cannot %s %s: ", action, application_file_name(which));
    const int room = screen_columns - 1 - static_cast<int>(std::strlen(head)) - static_cast<int>(sizeof way_on - 1);
    char line[screen_columns];
    // room keeps the line within the buffer; the length is taken from what was written all the same.
    const int written = std::snprintf(line, sizeof line, "%s%.*s%s", head, room, text_file_reason(result), way_on);
    const int length = std::clamp(written, 0, static_cast<int>(sizeof line) - 1);
    set_cursor_shape(cursor_shape::hidden);
    set_text_colour(notice_colour);
    move_cursor((screen_columns - length) / 2 + 1, notice_row);
    write_text(line);
    // An extended key is taken whole, so its scan code reaches nothing else.
    if (read_key() == 0) read_key();
}

std::string application_path(role which, const application_settings& settings) {
    const char* name = application_file_name(which);
    return settings.directory.empty() ? std::string(name) : settings.directory + "/" + name;
}

// The answer as it stands in its buffer, never read past the buffer's end.
std::string answer_text(const form_field& field) {
    return std::string(field.answer, strnlen(field.answer, field.answer_size));
}
}  // namespace

int create_application_file(role which, const application_settings& settings) {
    application_stream.empty_file_at_start = settings.empty_file_at_start;
    const char* name = application_file_name(which);
    const int error = settings.directory_descriptor >= 0
                          ? text_file_create_at(application_stream, settings.directory_descriptor, name)
                          : text_file_create(application_stream, application_path(which, settings).c_str());
    if (error == 0) return 0;
    show_file_failure("create", which, error);
    return 1;
}

int write_application_file(role which, const application_settings& settings) {
    // Each line ends in "\n\r", which the file turns into 0x0D 0x0A 0x0D.
    for (const form_field& field : form_fields()) {
        if (!on_form(field, which)) continue;
        if (field.answer == nullptr) {
            text_file_print(application_stream, "%s\n\r", file_label_of(field));
        } else {
            text_file_print(application_stream, "%s %s\n\r", file_label_of(field), answer_text(field).c_str());
        }
    }
    const int error = text_file_finish(application_stream);
    if (error != 0) {
        show_file_failure("write", which, error);
        return 1;
    }
    if (settings.completed) settings.completed(which, application_path(which, settings));
    return 0;
}

bool application_file_open() { return text_file_is_open(application_stream); }

void abandon_application_file() { text_file_abandon(application_stream); }

std::vector<application_line_shape> application_file_shape(role which) {
    std::vector<application_line_shape> shape;
    for (const form_field& field : form_fields()) {
        if (!on_form(field, which)) continue;
        if (field.answer == nullptr) {
            shape.push_back({file_label_of(field), true});
        } else {
            shape.push_back({std::string(file_label_of(field)) + " ", false});
        }
    }
    return shape;
}
