// The menu of the six roles.
#pragma once

constexpr int menu_column = 28;  // origin of the menu: its lines begin one column right
constexpr int menu_row = 12;     // row of the heading; role n is n rows below

// Returns after the chosen role's form has been completed.
void role_menu();
