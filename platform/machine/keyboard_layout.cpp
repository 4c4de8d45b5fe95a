// The tables of the US keyboard and of the old keyboard routine's entries.
#include "platform/keyboard_layout.h"

#include <iterator>
#include <utility>

namespace platform::keyboard {

namespace {

// The characters of the keys by make code, without and with Shift; 0: none. The
// keypad as Num Lock off leaves it: its digits and its point have none, with
// Shift as without, and its *, - and + type in every state.
struct KeyCharacters {
    char plain;
    char shifted;
};
constexpr KeyCharacters us_keys[] = {
    {0, 0},      {27, 27},   {'1', '!'}, {'2', '@'},  {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'},  // 0-7
    {'7', '&'},  {'8', '*'}, {'9', '('}, {'0', ')'},  {'-', '_'}, {'=', '+'}, {8, 8},     {9, 9},      // 8-15
    {'q', 'Q'},  {'w', 'W'}, {'e', 'E'}, {'r', 'R'},  {'t', 'T'}, {'y', 'Y'}, {'u', 'U'}, {'i', 'I'},  // 16-23
    {'o', 'O'},  {'p', 'P'}, {'[', '{'}, {']', '}'},  {13, 13},   {0, 0},     {'a', 'A'}, {'s', 'S'},  // 24-31
    {'d', 'D'},  {'f', 'F'}, {'g', 'G'}, {'h', 'H'},  {'j', 'J'}, {'k', 'K'}, {'l', 'L'}, {';', ':'},  // 32-39
    {'\'', '"'}, {'`', '~'}, {0, 0},     {'\\', '|'}, {'z', 'Z'}, {'x', 'X'}, {'c', 'C'}, {'v', 'V'},  // 40-47
    {'b', 'B'},  {'n', 'N'}, {'m', 'M'}, {',', '<'},  {'.', '>'}, {'/', '?'}, {0, 0},     {'*', '*'},  // 48-55
    {0, 0},      {' ', ' '}, {0, 0},     {0, 0},      {0, 0},     {0, 0},     {0, 0},     {0, 0},      // 56-63
    {0, 0},      {0, 0},     {0, 0},     {0, 0},      {0, 0},     {0, 0},     {0, 0},     {0, 0},      // 64-71
    {0, 0},      {0, 0},     {'-', '-'}, {0, 0},      {0, 0},     {0, 0},     {'+', '+'},              // 72-78
};
// The main block ends with the space bar; a text is typed on it alone. The
// keypad's * has a code among it, and with E0 that code is Print Screen's.
constexpr int MAIN_BLOCK_END = 58;
constexpr std::uint8_t KEYPAD_STAR = 55;

// The letters of code page 437's upper half, with the letter each is made from.
constexpr std::pair<char32_t, char> accented_letters[] = {
    {U'Ç', 'c'}, {U'ü', 'u'}, {U'é', 'e'}, {U'â', 'a'}, {U'ä', 'a'}, {U'à', 'a'}, {U'å', 'a'},
    {U'ç', 'c'}, {U'ê', 'e'}, {U'ë', 'e'}, {U'è', 'e'}, {U'ï', 'i'}, {U'î', 'i'}, {U'ì', 'i'},
    {U'Ä', 'a'}, {U'Å', 'a'}, {U'É', 'e'}, {U'æ', 'a'}, {U'Æ', 'a'}, {U'ô', 'o'}, {U'ö', 'o'},
    {U'ò', 'o'}, {U'û', 'u'}, {U'ù', 'u'}, {U'ÿ', 'y'}, {U'Ö', 'o'}, {U'Ü', 'u'}, {U'á', 'a'},
    {U'í', 'i'}, {U'ó', 'o'}, {U'ú', 'u'}, {U'ñ', 'n'}, {U'Ñ', 'n'}, {U'ß', 's'},
};

// Extended codes of keys without a character: plain (and with Shift, where the
// old routine gave no code of its own), with Shift, with Ctrl, with Alt; 0: none.
struct ExtendedCodes {
    std::uint8_t make_code;
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr ExtendedCodes codes_without_character[] = {
    {59, 59, 84, 94, 104},  {60, 60, 85, 95, 105},    {61, 61, 86, 96, 106},     // F1-F3
    {62, 62, 87, 97, 107},  {63, 63, 88, 98, 108},    {64, 64, 89, 99, 109},     // F4-F6
    {65, 65, 90, 100, 110}, {66, 66, 91, 101, 111},   {67, 67, 92, 102, 112},    // F7-F9
    {68, 68, 93, 103, 113}, {87, 133, 135, 137, 139}, {88, 134, 136, 138, 140},  // F10-F12
    {71, 71, 71, 119, 151},                                                      // Home
    {72, 72, 72, 141, 152},                                                      // up
    {73, 73, 73, 132, 153},                                                      // Page Up
    {75, 75, 75, 115, 155},                                                      // left
    {76, 76, 76, 143, 0},                                                        // keypad 5 with Num Lock off
    {77, 77, 77, 116, 157},                                                      // right
    {79, 79, 79, 117, 159},                                                      // End
    {80, 80, 80, 145, 160},                                                      // down
    {81, 81, 81, 118, 161},                                                      // Page Down
    {82, 82, 82, 146, 162},                                                      // Insert
    {83, 83, 83, 147, 163},                                                      // Delete
    {15, 0, 15, 148, 165},  // Tab: Shift+Tab and the others have no character
};

// Ctrl with a key of the main block: the control codes of the old routine, keyed
// by make code; a key not listed gives nothing with Ctrl.
struct CtrlCode {
    std::uint8_t make_code;
    std::uint8_t code;  // the character, or the extended code when `extended`
    bool extended;
};
constexpr CtrlCode ctrl_codes[] = {
    {1, 27, false},    // Escape
    {3, 3, true},      // 2: the NUL character, given as 0 and 3
    {7, 30, false},    // 6
    {12, 31, false},   // -
    {14, 127, false},  // Backspace
    {26, 27, false},   // [
    {27, 29, false},   // ]
    {28, 10, false},   // Enter
    {43, 28, false},   // backslash
    {57, 32, false},   // Space
};

bool is_letter(char c)
{
    return c >= 'a' && c <= 'z';
}

Text extended_entry(std::uint8_t code)
{
    return Text{'\0', static_cast<char>(code)};
}

}  // namespace

bool is_modifier(std::uint8_t make_code)
{
    switch (make_code) {
    case CTRL:
    case LEFT_SHIFT:
    case RIGHT_SHIFT:
    case ALT:
    case CAPS_LOCK:
    case NUM_LOCK:
    case SCROLL_LOCK:
    case 91:  // the logo keys and the menu key
    case 92:
    case 93: return true;
    default: return false;
    }
}

bool has_grey_key(std::uint8_t make_code)
{
    // The keypad's 5, - and + have none.
    return make_code >= 71 && make_code <= 83 && make_code != 74 && make_code != 76 && make_code != 78;
}

char32_t character_of(std::uint8_t make_code, bool extended, bool shift, bool caps_lock)
{
    if (extended) {
        // The keypad's Enter and / type as the main block's; the others have no character.
        return make_code == 28 ? 13 : make_code == 53 ? U'/' : 0;
    }
    if (make_code >= std::size(us_keys)) {
        return 0;
    }
    const KeyCharacters& key = us_keys[make_code];
    const bool upper = is_letter(key.plain) ? shift != caps_lock : shift;
    return static_cast<unsigned char>(upper ? key.shifted : key.plain);
}

bool key_that_types(char byte, std::uint8_t& make_code, bool& shift)
{
    if (byte == 0) {
        return false;
    }
    for (const bool shifted : {false, true}) {
        for (int code = 1; code < MAIN_BLOCK_END; ++code) {
            if (code != KEYPAD_STAR && (shifted ? us_keys[code].shifted : us_keys[code].plain) == byte) {
                make_code = static_cast<std::uint8_t>(code);
                shift = shifted;
                return true;
            }
        }
    }
    return false;
}

std::uint8_t key_of_character(char32_t character)
{
    for (const auto& [letter, base] : accented_letters) {
        if (letter == character) {
            character = static_cast<char32_t>(base);
        }
    }
    if (character < U' ' || character >= 128) {
        return 0;
    }
    std::uint8_t make_code = 0;
    bool shift = false;
    return key_that_types(static_cast<char>(character), make_code, shift) ? make_code : 0;
}

Text entry_of(std::uint8_t make_code, bool extended, char32_t character, Modifiers held)
{
    if (make_code == 0 || is_modifier(make_code)) {
        return {};
    }
    if (make_code == KEYPAD_STAR && extended) {
        return {};  // Print Screen printed the screen; it made no entry
    }
    if (held.alt) {
        if (!extended && make_code >= 71 && make_code <= 83) {
            return {};  // Alt with the keypad's digits composed a character code: not served
        }
        for (const auto& key : codes_without_character) {
            if (key.make_code == make_code) {
                return key.alt != 0 ? extended_entry(key.alt) : Text{};
            }
        }
        if (make_code >= 2 && make_code <= 13) {  // the top row, 1 to =
            return extended_entry(static_cast<std::uint8_t>(make_code + 118));
        }
        if (make_code == 57) {
            return Text{' '};
        }
        if (character == 0 && make_code < 59) {
            return {};
        }
        return extended_entry(make_code);  // Alt with a letter or a sign: its make code
    }
    if (held.ctrl) {
        for (const auto& key : codes_without_character) {
            if (key.make_code == make_code && (character == 0 || make_code == 15)) {
                return key.ctrl != 0 ? extended_entry(key.ctrl) : Text{};
            }
        }
        const char32_t lower = character | 0x20;
        if (lower >= U'a' && lower <= U'z') {
            return Text{static_cast<char>(lower - U'a' + 1)};
        }
        for (const auto& key : ctrl_codes) {
            if (key.make_code == make_code) {
                return key.extended ? extended_entry(key.code) : Text{static_cast<char>(key.code)};
            }
        }
        return {};
    }
    if (character == 0 || (make_code == 15 && held.shift)) {
        for (const auto& key : codes_without_character) {
            if (key.make_code == make_code) {
                const std::uint8_t code = held.shift ? key.shift : key.plain;
                return code != 0 ? extended_entry(code) : Text{};
            }
        }
        return {};
    }
    const int byte = cp437::byte_of(character);
    if (byte < 0) {
        return extended_entry(make_code);  // a letter that code page 437 lacks: a key without a character
    }
    return Text{static_cast<char>(byte)};
}

}  // namespace platform::keyboard
