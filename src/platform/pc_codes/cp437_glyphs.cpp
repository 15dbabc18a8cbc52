#include "platform/pc_codes/cp437_glyphs.h"

#include <array>

namespace {

// Code -> Unicode character, one row per code. 0x01-0x1F and 0x7F are the
// pictures the PC shows for those codes, not control characters.
constexpr char32_t cp437_unicode[256] = {
    U'\u0000',  // 0x00 null: drawn as a blank
    U'\u263A',  // 0x01 ☺ white smiling face
    U'\u263B',  // 0x02 ☻ black smiling face
    U'\u2665',  // 0x03 ♥ black heart suit
    U'\u2666',  // 0x04 ♦ black diamond suit
    U'\u2663',  // 0x05 ♣ black club suit
    U'\u2660',  // 0x06 ♠ black spade suit
    U'\u2022',  // 0x07 • bullet
    U'\u25D8',  // 0x08 ◘ inverse bullet
    U'\u25CB',  // 0x09 ○ white circle
    U'\u25D9',  // 0x0A ◙ inverse white circle
    U'\u2642',  // 0x0B ♂ male sign
    U'\u2640',  // 0x0C ♀ female sign
    U'\u266A',  // 0x0D ♪ eighth note
    U'\u266B',  // 0x0E ♫ beamed eighth notes
    U'\u263C',  // 0x0F ☼ white sun with rays
    U'\u25BA',  // 0x10 ► black right-pointing pointer
    U'\u25C4',  // 0x11 ◄ black left-pointing pointer
    U'\u2195',  // 0x12 ↕ up down arrow
    U'\u203C',  // 0x13 ‼ double exclamation mark
    U'\u00B6',  // 0x14 ¶ pilcrow sign
    U'\u00A7',  // 0x15 § section sign
    U'\u25AC',  // 0x16 ▬ black rectangle
    U'\u21A8',  // 0x17 ↨ up down arrow with base
    U'\u2191',  // 0x18 ↑ upwards arrow
    U'\u2193',  // 0x19 ↓ downwards arrow
    U'\u2192',  // 0x1A → rightwards arrow
    U'\u2190',  // 0x1B ← leftwards arrow
    U'\u221F',  // 0x1C ∟ right angle
    U'\u2194',  // 0x1D ↔ left right arrow
    U'\u25B2',  // 0x1E ▲ black up-pointing triangle
    U'\u25BC',  // 0x1F ▼ black down-pointing triangle
    U' ',       // 0x20 space
    U'!',       // 0x21 ! exclamation mark
    U'"',       // 0x22 " quotation mark
    U'#',       // 0x23 # number sign
    U'$',       // 0x24 $ dollar sign
    U'%',       // 0x25 % percent sign
    U'&',       // 0x26 & ampersand
    U'\'',      // 0x27 ' apostrophe
    U'(',       // 0x28 ( left parenthesis
    U')',       // 0x29 ) right parenthesis
    U'*',       // 0x2A * asterisk
    U'+',       // 0x2B + plus sign
    U',',       // 0x2C , comma
    U'-',       // 0x2D - hyphen-minus
    U'.',       // 0x2E . full stop
    U'/',       // 0x2F / solidus
    U'0',       // 0x30 0 digit zero
    U'1',       // 0x31 1 digit one
    U'2',       // 0x32 2 digit two
    U'3',       // 0x33 3 digit three
    U'4',       // 0x34 4 digit four
    U'5',       // 0x35 5 digit five
    U'6',       // 0x36 6 digit six
    U'7',       // 0x37 7 digit seven
    U'8',       // 0x38 8 digit eight
    U'9',       // 0x39 9 digit nine
    U':',       // 0x3A : colon
    U';',       // 0x3B ; semicolon
    U'<',       // 0x3C < less-than sign
    U'=',       // 0x3D = equals sign
    U'>',       // 0x3E > greater-than sign
    U'?',       // 0x3F ? question mark
    U'@',       // 0x40 @ commercial at
    U'A',       // 0x41 A latin capital letter a
    U'B',       // 0x42 B latin capital letter b
    U'C',       // 0x43 C latin capital letter c
    U'D',       // 0x44 D latin capital letter d
    U'E',       // 0x45 E latin capital letter e
    U'F',       // 0x46 F latin capital letter f
    U'G',       // 0x47 G latin capital letter g
    U'H',       // 0x48 H latin capital letter h
    U'I',       // 0x49 I latin capital letter i
    U'J',       // 0x4A J latin capital letter j
    U'K',       // 0x4B K latin capital letter k
    U'L',       // 0x4C L latin capital letter l
    U'M',       // 0x4D M latin capital letter m
    U'N',       // 0x4E N latin capital letter n
    U'O',       // 0x4F O latin capital letter o
    U'P',       // 0x50 P latin capital letter p
    U'Q',       // 0x51 Q latin capital letter q
    U'R',       // 0x52 R latin capital letter r
    U'S',       // 0x53 S latin capital letter s
    U'T',       // 0x54 T latin capital letter t
    U'U',       // 0x55 U latin capital letter u
    U'V',       // 0x56 V latin capital letter v
    U'W',       // 0x57 W latin capital letter w
    U'X',       // 0x58 X latin capital letter x
    U'Y',       // 0x59 Y latin capital letter y
    U'Z',       // 0x5A Z latin capital letter z
    U'[',       // 0x5B [ left square bracket
    U'\\',      // 0x5C backslash reverse solidus
    U']',       // 0x5D ] right square bracket
    U'^',       // 0x5E ^ circumflex accent
    U'_',       // 0x5F _ low line
    U'`',       // 0x60 ` grave accent
    U'a',       // 0x61 a latin small letter a
    U'b',       // 0x62 b latin small letter b
    U'c',       // 0x63 c latin small letter c
    U'd',       // 0x64 d latin small letter d
    U'e',       // 0x65 e latin small letter e
    U'f',       // 0x66 f latin small letter f
    U'g',       // 0x67 g latin small letter g
    U'h',       // 0x68 h latin small letter h
    U'i',       // 0x69 i latin small letter i
    U'j',       // 0x6A j latin small letter j
    U'k',       // 0x6B k latin small letter k
    U'l',       // 0x6C l latin small letter l
    U'm',       // 0x6D m latin small letter m
    U'n',       // 0x6E n latin small letter n
    U'o',       // 0x6F o latin small letter o
    U'p',       // 0x70 p latin small letter p
    U'q',       // 0x71 q latin small letter q
    U'r',       // 0x72 r latin small letter r
    U's',       // 0x73 s latin small letter s
    U't',       // 0x74 t latin small letter t
    U'u',       // 0x75 u latin small letter u
    U'v',       // 0x76 v latin small letter v
    U'w',       // 0x77 w latin small letter w
    U'x',       // 0x78 x latin small letter x
    U'y',       // 0x79 y latin small letter y
    U'z',       // 0x7A z latin small letter z
    U'{',       // 0x7B { left curly bracket
    U'|',       // 0x7C | vertical line
    U'}',       // 0x7D } right curly bracket
    U'~',       // 0x7E ~ tilde
    U'\u2302',  // 0x7F ⌂ house
    U'\u00C7',  // 0x80 Ç latin capital letter c with cedilla
    U'\u00FC',  // 0x81 ü latin small letter u with diaeresis
    U'\u00E9',  // 0x82 é latin small letter e with acute
    U'\u00E2',  // 0x83 â latin small letter a with circumflex
    U'\u00E4',  // 0x84 ä latin small letter a with diaeresis
    U'\u00E0',  // 0x85 à latin small letter a with grave
    U'\u00E5',  // 0x86 å latin small letter a with ring above
    U'\u00E7',  // 0x87 ç latin small letter c with cedilla
    U'\u00EA',  // 0x88 ê latin small letter e with circumflex
    U'\u00EB',  // 0x89 ë latin small letter e with diaeresis
    U'\u00E8',  // 0x8A è latin small letter e with grave
    U'\u00EF',  // 0x8B ï latin small letter i with diaeresis
    U'\u00EE',  // 0x8C î latin small letter i with circumflex
    U'\u00EC',  // 0x8D ì latin small letter i with grave
    U'\u00C4',  // 0x8E Ä latin capital letter a with diaeresis
    U'\u00C5',  // 0x8F Å latin capital letter a with ring above
    U'\u00C9',  // 0x90 É latin capital letter e with acute
    U'\u00E6',  // 0x91 æ latin small letter ae
    U'\u00C6',  // 0x92 Æ latin capital letter ae
    U'\u00F4',  // 0x93 ô latin small letter o with circumflex
    U'\u00F6',  // 0x94 ö latin small letter o with diaeresis
    U'\u00F2',  // 0x95 ò latin small letter o with grave
    U'\u00FB',  // 0x96 û latin small letter u with circumflex
    U'\u00F9',  // 0x97 ù latin small letter u with grave
    U'\u00FF',  // 0x98 ÿ latin small letter y with diaeresis
    U'\u00D6',  // 0x99 Ö latin capital letter o with diaeresis
    U'\u00DC',  // 0x9A Ü latin capital letter u with diaeresis
    U'\u00A2',  // 0x9B ¢ cent sign
    U'\u00A3',  // 0x9C £ pound sign
    U'\u00A5',  // 0x9D ¥ yen sign
    U'\u20A7',  // 0x9E ₧ peseta sign
    U'\u0192',  // 0x9F ƒ latin small letter f with hook
    U'\u00E1',  // 0xA0 á latin small letter a with acute
    U'\u00ED',  // 0xA1 í latin small letter i with acute
    U'\u00F3',  // 0xA2 ó latin small letter o with acute
    U'\u00FA',  // 0xA3 ú latin small letter u with acute
    U'\u00F1',  // 0xA4 ñ latin small letter n with tilde
    U'\u00D1',  // 0xA5 Ñ latin capital letter n with tilde
    U'\u00AA',  // 0xA6 ª feminine ordinal indicator
    U'\u00BA',  // 0xA7 º masculine ordinal indicator
    U'\u00BF',  // 0xA8 ¿ inverted question mark
    U'\u2310',  // 0xA9 ⌐ reversed not sign
    U'\u00AC',  // 0xAA ¬ not sign
    U'\u00BD',  // 0xAB ½ vulgar fraction one half
    U'\u00BC',  // 0xAC ¼ vulgar fraction one quarter
    U'\u00A1',  // 0xAD ¡ inverted exclamation mark
    U'\u00AB',  // 0xAE « left-pointing double angle quotation mark
    U'\u00BB',  // 0xAF » right-pointing double angle quotation mark
    U'\u2591',  // 0xB0 ░ light shade
    U'\u2592',  // 0xB1 ▒ medium shade
    U'\u2593',  // 0xB2 ▓ dark shade
    U'\u2502',  // 0xB3 │ box drawings light vertical
    U'\u2524',  // 0xB4 ┤ box drawings light vertical and left
    U'\u2561',  // 0xB5 ╡ box drawings vertical single and left double
    U'\u2562',  // 0xB6 ╢ box drawings vertical double and left single
    U'\u2556',  // 0xB7 ╖ box drawings down double and left single
    U'\u2555',  // 0xB8 ╕ box drawings down single and left double
    U'\u2563',  // 0xB9 ╣ box drawings double vertical and left
    U'\u2551',  // 0xBA ║ box drawings double vertical
    U'\u2557',  // 0xBB ╗ box drawings double down and left
    U'\u255D',  // 0xBC ╝ box drawings double up and left
    U'\u255C',  // 0xBD ╜ box drawings up double and left single
    U'\u255B',  // 0xBE ╛ box drawings up single and left double
    U'\u2510',  // 0xBF ┐ box drawings light down and left
    U'\u2514',  // 0xC0 └ box drawings light up and right
    U'\u2534',  // 0xC1 ┴ box drawings light up and horizontal
    U'\u252C',  // 0xC2 ┬ box drawings light down and horizontal
    U'\u251C',  // 0xC3 ├ box drawings light vertical and right
    U'\u2500',  // 0xC4 ─ box drawings light horizontal
    U'\u253C',  // 0xC5 ┼ box drawings light vertical and horizontal
    U'\u255E',  // 0xC6 ╞ box drawings vertical single and right double
    U'\u255F',  // 0xC7 ╟ box drawings vertical double and right single
    U'\u255A',  // 0xC8 ╚ box drawings double up and right
    U'\u2554',  // 0xC9 ╔ box drawings double down and right
    U'\u2569',  // 0xCA ╩ box drawings double up and horizontal
    U'\u2566',  // 0xCB ╦ box drawings double down and horizontal
    U'\u2560',  // 0xCC ╠ box drawings double vertical and right
    U'\u2550',  // 0xCD ═ box drawings double horizontal
    U'\u256C',  // 0xCE ╬ box drawings double vertical and horizontal
    U'\u2567',  // 0xCF ╧ box drawings up single and horizontal double
    U'\u2568',  // 0xD0 ╨ box drawings up double and horizontal single
    U'\u2564',  // 0xD1 ╤ box drawings down single and horizontal double
    U'\u2565',  // 0xD2 ╥ box drawings down double and horizontal single
    U'\u2559',  // 0xD3 ╙ box drawings up double and right single
    U'\u2558',  // 0xD4 ╘ box drawings up single and right double
    U'\u2552',  // 0xD5 ╒ box drawings down single and right double
    U'\u2553',  // 0xD6 ╓ box drawings down double and right single
    U'\u256B',  // 0xD7 ╫ box drawings vertical double and horizontal single
    U'\u256A',  // 0xD8 ╪ box drawings vertical single and horizontal double
    U'\u2518',  // 0xD9 ┘ box drawings light up and left
    U'\u250C',  // 0xDA ┌ box drawings light down and right
    U'\u2588',  // 0xDB █ full block
    U'\u2584',  // 0xDC ▄ lower half block
    U'\u258C',  // 0xDD ▌ left half block
    U'\u2590',  // 0xDE ▐ right half block
    U'\u2580',  // 0xDF ▀ upper half block
    U'\u03B1',  // 0xE0 α greek small letter alpha
    U'\u00DF',  // 0xE1 ß latin small letter sharp s
    U'\u0393',  // 0xE2 Γ greek capital letter gamma
    U'\u03C0',  // 0xE3 π greek small letter pi
    U'\u03A3',  // 0xE4 Σ greek capital letter sigma
    U'\u03C3',  // 0xE5 σ greek small letter sigma
    U'\u00B5',  // 0xE6 µ micro sign
    U'\u03C4',  // 0xE7 τ greek small letter tau
    U'\u03A6',  // 0xE8 Φ greek capital letter phi
    U'\u0398',  // 0xE9 Θ greek capital letter theta
    U'\u03A9',  // 0xEA Ω greek capital letter omega
    U'\u03B4',  // 0xEB δ greek small letter delta
    U'\u221E',  // 0xEC ∞ infinity
    U'\u03C6',  // 0xED φ greek small letter phi
    U'\u03B5',  // 0xEE ε greek small letter epsilon
    U'\u2229',  // 0xEF ∩ intersection
    U'\u2261',  // 0xF0 ≡ identical to
    U'\u00B1',  // 0xF1 ± plus-minus sign
    U'\u2265',  // 0xF2 ≥ greater-than or equal to
    U'\u2264',  // 0xF3 ≤ less-than or equal to
    U'\u2320',  // 0xF4 ⌠ top half integral
    U'\u2321',  // 0xF5 ⌡ bottom half integral
    U'\u00F7',  // 0xF6 ÷ division sign
    U'\u2248',  // 0xF7 ≈ almost equal to
    U'\u00B0',  // 0xF8 ° degree sign
    U'\u2219',  // 0xF9 ∙ bullet operator
    U'\u00B7',  // 0xFA · middle dot
    U'\u221A',  // 0xFB √ square root
    U'\u207F',  // 0xFC ⁿ superscript latin small letter n
    U'\u00B2',  // 0xFD ² superscript two
    U'\u25A0',  // 0xFE ■ black square
    U'\u00A0',  // 0xFF no-break space
};

struct utf8_glyph {
    char bytes[4];
    std::uint8_t length;
};

constexpr utf8_glyph encode_utf8(char32_t character) {
    utf8_glyph glyph{};
    if (character < 0x80) {
        glyph.bytes[0] = static_cast<char>(character);
        glyph.length = 1;
    } else if (character < 0x800) {
        glyph.bytes[0] = static_cast<char>(0xC0 | (character >> 6));
        glyph.bytes[1] = static_cast<char>(0x80 | (character & 0x3F));
        glyph.length = 2;
    } else {
        // Every glyph of the set lies in the basic multilingual plane.
        glyph.bytes[0] = static_cast<char>(0xE0 | (character >> 12));
        glyph.bytes[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        glyph.bytes[2] = static_cast<char>(0x80 | (character & 0x3F));
        glyph.length = 3;
    }
    return glyph;
}

constexpr std::array<utf8_glyph, 256> make_utf8_glyphs() {
    std::array<utf8_glyph, 256> glyphs{};
    for (std::size_t code = 0; code < glyphs.size(); ++code) glyphs[code] = encode_utf8(cp437_unicode[code]);
    glyphs[0] = encode_utf8(U' ');  // code 0 shows as an empty cell
    return glyphs;
}

constexpr std::array<utf8_glyph, 256> utf8_glyphs = make_utf8_glyphs();

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code) { return cp437_unicode[code]; }

std::optional<std::uint8_t> unicode_to_cp437(char32_t character) {
    for (int code = 0; code < 256; ++code) {
        if (cp437_unicode[code] == character) return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

std::string_view cp437_utf8(std::uint8_t code) {
    const utf8_glyph& glyph = utf8_glyphs[code];
    return {glyph.bytes, glyph.length};
}
