// Sets of roles, one bit per role number (bit r for role r): the forms a row
// stands on, the files a line goes into.
#pragma once

constexpr int only(int role) { return 1 << role; }

constexpr int all_but_distribution = only(1) | only(2) | only(3) | only(4) | only(5);

constexpr bool has_role(int roles, int role) { return (roles & only(role)) != 0; }
