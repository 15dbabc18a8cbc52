/*
 * Looks up a role's texts, columns and file name in one constant table, indexed by the role's
 * number.
 */
#include "forms/roles.h"

#include <iterator>

namespace {
// By role, in the enum's order.
constexpr role_facts roles[] = {
    {"Ansi  Artist", 4, "Quarn ANSi Artist Application Generator", 20, "QUARNANS.APP"},
    {"VGA Artist", 5, "Quarn VGA Artist Application Generator.", 20, "QUARNVGA.APP"},
    {"Coder / Demo Maker", 1, "Quarn Coder/Demo Application Generator.", 20, "QUARNCOD.APP"},
    {"Courier", 6, "Quarn Curier Application Generator.", 25, "QUARNCUR.APP"},
    {"Musician", 6, "QuArN Musician Application Generator.", 22, "QUARNMUS.APP"},
    {"Distribution  Site", 1, "Quarn Dist. Site Application Generator.", 22, "QUARNDIS.APP"},
};

// Checks only the count; rows in another order would still compile and give a role another's file.
static_assert(std::size(roles) == role_count, "one entry per role");
}  // namespace

// The role must be a named one, as its number is the index: coder is 2, the third row.
const role_facts& facts_of(role which) { return roles[place_of(which)]; }
