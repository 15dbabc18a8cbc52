// The menu of the six roles.
#pragma once

#include "forms/application_settings.h"

constexpr int menu_column = 28;  // origin of the menu: its lines begin one column right
constexpr int menu_row = 12;     // row of the heading; the roles on the rows below, in order

// Returns once the chosen role's form is over: its file written, or the form
// refused before it was drawn because the file cannot be made. Esc in the
// form starts the program over instead.
void role_menu(const application_settings& settings);
