// The six roles one can apply for, in the menu's order, and what belongs to
// each: its label on the menu, its form's title, its application file. The
// rows of each form and the lines of each file name the roles they are for.
#pragma once

#include <cstdint>

enum class role : std::uint8_t { ansi_artist, vga_artist, coder, courier, musician, distribution_site };

constexpr int role_count = 6;

// The role at this place of the menu (0 is the first), and the place of a role.
constexpr role role_at(int place) { return static_cast<role>(place); }
constexpr int place_of(role which) { return static_cast<int>(which); }

struct role_facts {
    const char* menu_label;  // as the menu shows it and its highlight redraws it
    int menu_label_offset;   // the label's column, from the menu's origin
    const char* form_title;
    int form_title_column;  // of the title's first, darkest layer on row 1
    const char* file_name;  // of the application file, in the application directory
};

const role_facts& facts_of(role which);

// A set of roles, one bit per role: the forms a row stands on, the files a
// line goes into.
using role_set = std::uint8_t;

constexpr role_set only(role which) { return static_cast<role_set>(1u << place_of(which)); }

constexpr role_set all_but_distribution =
    only(role::ansi_artist) | only(role::vga_artist) | only(role::coder) | only(role::courier) | only(role::musician);

// The roles whose forms ask how long one has been modeming on the left.
constexpr role_set modeming_on_the_left = all_but_distribution & ~only(role::musician);

constexpr bool has_role(role_set roles, role which) { return (roles & only(which)) != 0; }
