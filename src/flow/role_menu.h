// The menu of the six roles.
#pragma once

#include <cstdint>

extern std::int16_t menu_column;  // origin of the menu: its lines begin one column right
extern std::int16_t menu_row;     // row of the heading; role n is n rows below

// Returns after the chosen role's form has been completed.
void role_menu();
