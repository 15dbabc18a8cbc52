// The artwork of the two stored pictures, kept as text so that it can be
// edited by eye, and turned into the cell arrays at compile time.
//
// Every row of a picture is a pair of strings with one character per cell:
// the glyph row says what the cell shows, the colour row its attribute. The
// legends below list the characters; capital letters in a glyph row stand for
// themselves. A picture's rows are 80 cells wide except the last, which may
// stop early (the backdrop covers only four cells of row 24).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/screen_images.h"

namespace {

struct art_row {
    std::string_view glyphs;
    std::string_view colours;
};

struct glyph_key {
    char key;
    std::uint8_t code;
};

// The glyph legend.
constexpr glyph_key glyph_legend[] = {
    {' ', 0x20},  // blank
    {'#', 0xDB},  // full block
    {'^', 0xDF},  // upper half block
    {'_', 0xDC},  // lower half block
    {'.', 0xB0},  // light shade
    {':', 0xB1},  // medium shade
    {'%', 0xB2},  // dark shade
    {'-', 0xC4},  // horizontal line
};

struct colour_key {
    char key;
    std::uint8_t attribute;
};

// The colour legend: lower case on black, upper case on a coloured background.
constexpr colour_key colour_legend[] = {
    {'r', 0x04},  // red on black
    {'g', 0x07},  // light grey on black
    {'k', 0x08},  // dark grey on black
    {'l', 0x0C},  // light red on black
    {'w', 0x0F},  // white on black
    {'R', 0x44},  // red on red
    {'L', 0x4C},  // light red on red
    {'d', 0x78},  // dark grey on light grey
    {'W', 0x7F},  // white on light grey
};

// The code a glyph character stands for, or -1 if it is not in the legend.
constexpr int glyph_code(char key) {
    if (key >= 'A' && key <= 'Z') return key;
    for (const glyph_key& entry : glyph_legend) {
        if (entry.key == key) return entry.code;
    }
    return -1;
}

// The attribute a colour character stands for, or -1 if it is not in the legend.
constexpr int colour_attribute(char key) {
    for (const colour_key& entry : colour_legend) {
        if (entry.key == key) return entry.attribute;
    }
    return -1;
}

// True if the rows hold exactly `cells` cells, every row but the last is a
// full screen row, each glyph row is as long as its colour row, and every
// character is in its legend.
template <std::size_t rows>
consteval bool art_is_valid(const art_row (&art)[rows], int cells) {
    int total = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const art_row& row = art[r];
        const bool last = r + 1 == rows;
        if (row.glyphs.size() != row.colours.size()) return false;
        if (row.glyphs.empty() || row.glyphs.size() > 80) return false;
        if (!last && row.glyphs.size() != 80) return false;
        for (std::size_t c = 0; c < row.glyphs.size(); ++c) {
            if (glyph_code(row.glyphs[c]) < 0 || colour_attribute(row.colours[c]) < 0) return false;
        }
        total += static_cast<int>(row.glyphs.size());
    }
    return total == cells;
}

template <int cells>
struct cell_bytes {
    std::uint8_t bytes[cells * 2];
};

template <int cells, std::size_t rows>
consteval cell_bytes<cells> to_cells(const art_row (&art)[rows]) {
    cell_bytes<cells> out{};
    int k = 0;
    for (const art_row& row : art) {
        for (std::size_t c = 0; c < row.glyphs.size(); ++c, ++k) {
            out.bytes[2 * k] = static_cast<std::uint8_t>(glyph_code(row.glyphs[c]));
            out.bytes[2 * k + 1] = static_cast<std::uint8_t>(colour_attribute(row.colours[c]));
        }
    }
    return out;
}

// The title: the QUARN logo in rows 4-13, lit from above, with its rippled
// reflection in rows 14-19, and the caption in row 20.
constexpr art_row title_art[] = {
    {"                                                                                ",  // 1
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"                                                                                ",  // 2
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"                                                                                ",  // 3
     "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    {" __######__    ####    ###%    __######__    ##########_    #####   ###%        ",  // 4
     "wllLLLLLLllwwwwLLLLwwwwLLLLwwwwllLLLLLLllwwwwLLLLLLLLLLlwwwwLLLLLwwwLLLLwwwwwwww"},
    {"#####^^####%   ####    ###%   #####^^####%   ####^^^^###%   #####_  ###%        ",  // 5
     "LLLLLllLLLLLwwwLLLLwwwwLLLLwwwLLLLLllLLLLLwwwLLLLllllLLLLwwwLLLLLlwwLLLLwwwwwwww"},
    {"#%%%    %%%:   #%%%    %%%:   #%%%    %%%:   #%%%    %%%:   #%%%%%  %%%:        ",  // 6
     "LLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLLLwwLLLLwwwwwwww"},
    {"#%%%    %%%:   #%%%    %%%:   #%%%    %%%:   #%%%   _%%%:   #%%%%%  %%%:        ",  // 7
     "LLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwlLLLLwwwLLLLLLwwLLLLwwwwwwww"},
    {"#%%%    %%%:   #%%%    %%%:   #%%%____%%%:   #%%%%%%%%%^    #%%%^%% %%%:        ",  // 8
     "LLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLllllLLLLwwwLLLLLLLLLLlwwwwLLLLlLLwLLLLwwwwwwww"},
    {"%:::    :::.   %:::    :::.   %::::::::::.   %:::^^^:::_    %::: :: :::.        ",  // 9
     "LLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLLLLLLLLLwwwLLLLrrrLLLrwwwwLLLLwLLwLLLLwwwwwwww"},
    {"%:::    :::.   %:::    :::.   %:::    :::.   %:::    :::.   %:::  :::::.        ",  // 10
     "LLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwLLLLLLwwwwwwww"},
    {"%:::  _::::.   %:::    :::.   %:::    :::.   %:::    :::.   %:::  :::::.        ",  // 11
     "LLLLwwrLLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwLLLLLLwwwwwwww"},
    {":...._.......  :....__.....   :...    ....   :...    ....   :...  ^.....        ",  // 12
     "LLLLLrLLLLLLLwwLLLLLrrLLLLLwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwrLLLLLwwwwwwww"},
    {" ^^..........   ^^......^^    :...    ....   :...    ....   :...   .....        ",  // 13
     "wrrLLLLLLLLLLwwwrrLLLLLLrrwwwwLLLLwwwwLLLLwwwLLLLwwwwLLLLwwwLLLLwwwLLLLLwwwwwwww"},
    {"___##########  ___######___   %.##    ####   %.##    ####   %.##   #####        ",  // 14
     "gggggggggggggwwggggggggggggwwwWWggwwwwggggwwwWWggwwwwggggwwwWWggwwwgggggwwwwwwww"},
    {" ..%%  ^^%%%%   ..%%    %%%%   ..%%    %%%%   ..%%    %%%%   ..%%  %%%%%        ",  // 15
     "wWWggwwggggggwwwWWggwwwwggggwwwWWggwwwwggggwwwWWggwwwwggggwwwWWggwwgggggwwwwwwww"},
    {"::::    ::::   ::::    ::::   ::::::::::::   ::::___:::^    :::: :: ::::        ",  // 16
     "ggggwwwwggggwwwggggwwwwggggwwwggggggggggggwwwgggggggggggwwwwggggwggwggggwwwwwwww"},
    {" ::::    ::::   ::::    ::::   ::::    ::::   ::::   ^::::   ::::::  :::        ",  // 17
     "wggggwwwwggggwwwggggwwwwggggwwwggggwwwwggggwwwggggwwwgggggwwwggggggwwgggwwwwwwww"},
    {"^....__....^   ....    ....   ^....__....^   ....____...^   .....^  ....        ",  // 18
     "ggggggggggggwwwggggwwwwggggwwwggggggggggggwwwggggggggggggwwwggggggwwggggwwwwwwww"},
    {"    ---            --            ---           ---          ---       -         ",  // 19
     "wwwwgggwwwwwwwwwwwwggwwwwwwwwwwwwgggwwwwwwwwwwwgggwwwwwwwwwwgggwwwwwwwkwwwwwwwww"},
    {"  -  - -- A P P L I C A T I O N ---------------- G E N E R A T O R -- -  -      ",  // 20
     "wwrwwlwwwwwwwwwwwwlwlwlwlwrwrwrwwwwwwllllllrrrrrwrwrwrwlwlwlwwwwwwwwwwlllrllllll"},
};
static_assert(art_is_valid(title_art, title_image_cells), "title art: row widths or legend characters");
constexpr cell_bytes<title_image_cells> title_cells = to_cells<title_image_cells>(title_art);

// The menu backdrop: a dark sky, red peaks lit from the upper left, rolling
// hills in front, and the bevelled grey panel the menu is written into.
constexpr art_row backdrop_art[] = {
    {"                                                                                ",  // 1
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"                                                                                ",  // 2
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"                                                                                ",  // 3
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"                                                                                ",  // 4
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"                                                                                ",  // 5
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"                                                                                ",  // 6
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"                                                                                ",  // 7
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"                                                                                ",  // 8
     "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"         _                                          _                           ",  // 9
     "kkkkkkkkkrkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkrkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"        _#_            ###%%::..##########..::%%###_#__                         ",  // 10
     "kkkkkkkkrLLkkkkkkkkkkkkwWWWWWWWWggggggggggddddddddkLLLrkkkkkkkkkkkkkkkkkkkkkkkkk"},
    {"       _##.__          #%%#^^^^^^^^^^^^^^^^^^^^######..__                       ",  // 11
     "kkkkkkkLLLLLrkkkkkkkkkkwWWwwwwwwwwwwwwwwwwwwwwwkggkLLLLLrkkkkkkkkkkkkkkkkkkkkkkk"},
    {"     __###..._    _    #%%#                    ##.##%...._    __                ",  // 12
     "kkkkkrLLLLLLLLkkkklkkkkwWWwkkkkkkkkkkkkkkkkkkkkkgdkLLLLLLLkkkkrLkkkkkkkkkkkkkkkk"},
    {"    _####%....__ _#__  #%:#                    #..#%%.....__ _##__              ",  // 13
     "kkkkrLLLLLLLLLLrkLLLrkkwWWwkkkkkkkkkkkkkkkkkkkkkddkLLLLLLLLrkrLLLrkkkkkkkkkkkkkk"},
    {"  __###%%%......_##.._ #::#                    #.:#%%.......##%%.._     ___     ",  // 14
     "kkLrLLLLLLLLLLLLLLLLLrkwWWwkkkkkkkkkkkkkkkkkkkkkddkLLLLLLLLLrLLLLLLkkkkkrLrkkkkk"},
    {"__####%%%%......#%%..._#::#                    #::#%%.......#%%%..._   _#%._    ",  // 15
     "rLLLLLLLLLLLLLLLLLLLLLLwWWwkkkkkkkkkkkkkkkkkkkkkddkLLLLLLLLLRLLLLLLLkkkLLLLrkkkk"},
    {"#####%%%%%......%%%....#:.#                    #::#%:.......#%%%....___%%%.._   ",  // 16
     "LLLLLLLLLLLLLLLLLLLLLLLwWWwkkkkkkkkkkkkkkkkkkkkkddkLLLLLLLLLRLLLLLLLLrLLLLLLLkkk"},
    {"##%#%%%%%:......%%%....#..#                    #:%#::........%%%.....#%%%%...__ ",  // 17
     "LLLLLLLLLLLLLLLLLLLLLLLwWWwkkkkkkkkkkkkkkkkkkkkkddkLLLLLLLLLLLLLLLLLLLLLLLLLLLrk"},
    {"%%%%%%%:::......%%%....#.##                    #%%#::........%::.....%%%%%..... ",  // 18
     "LLLLLLLLLLLLLLLLLLLLLLLwWgwkkkkkkkkkkkkkkkkkkkkkddkLLLLLLLLLLLLLLLLLLLLLLLLLLLLk"},
    {"%%%%%%::::......%::....####____________________#%%#::........:::.....%%%%:..... ",  // 19
     "LLLLLLLLLLLLLLLLLLLLLLLwggwkkkkkkkkkkkkkkkkkkkkkddkLLLLLLLLLLLLLLLLLLLLLLLLLLLLk"},
    {"^_________^^^...:::....###%%::..##########..::%%###::.^^^_________^^^%%::^^^^^^ ",  // 20
     "LLLLLLLLLLLLLLLLLLLLLLLwWWWWWWWWggggggggggddddddddkLLLLLLLLLLLLLLLLLLLLLLLLLLLLk"},
    {"%%%%:::::::::__________^^^^^^^^^^^^^^^^^^^^^^^^^^^^___%%%%%%:::::::::____%%%%:: ",  // 21
     "LLLLLLLLLLLLLLLLLLLLLLLkkkkkkkkkkkkkkkkkkkkkkkkkkkkLLLLLLLLLLLLLLLLLLLLLLLLLLLLk"},
    {"%%:::::::::::::%%%::::::::::__________________^^__%%%%%%%::::::::::::::%%%%:::: ",  // 22
     "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLk"},
    {"%::::::::::....:::::::::::::::%:::::::::::::::::%%%%%%%%::::::::::::.:.%%%::::: ",  // 23
     "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLk"},
    {"    ",  // 24
     "wwww"},
};
static_assert(art_is_valid(backdrop_art, menu_backdrop_cells), "backdrop art: row widths or legend characters");
constexpr cell_bytes<menu_backdrop_cells> backdrop_cells = to_cells<menu_backdrop_cells>(backdrop_art);

}  // namespace

const std::uint8_t (&title_image)[title_image_cells * 2] = title_cells.bytes;
const std::uint8_t (&menu_backdrop)[menu_backdrop_cells * 2] = backdrop_cells.bytes;
