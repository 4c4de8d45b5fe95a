// The key tables of the keyboard.
#include "platform/window/key_map.h"

#include <array>
#include <iterator>
#include <utility>

namespace platform::window {

namespace {

// Make codes 1 to 88 of the main block, the keypad and the function keys are the
// Linux input codes themselves. The keys that came with the enhanced keyboard send
// an E0 prefix before a make code of the old block; the scan-code port shows the
// code without its prefix.
struct Extended {
    unsigned linux_code;
    std::uint8_t make_code;
};
constexpr Extended extended_keys[] = {
    {96, 28},   // keypad Enter
    {97, 29},   // right Ctrl
    {98, 53},   // keypad /
    {99, 55},   // Print Screen
    {100, 56},  // right Alt
    {102, 71},  // Home
    {103, 72},  // up arrow
    {104, 73},  // Page Up
    {105, 75},  // left arrow
    {106, 77},  // right arrow
    {107, 79},  // End
    {108, 80},  // down arrow
    {109, 81},  // Page Down
    {110, 82},  // Insert
    {111, 83},  // Delete
    {125, 91},  // left logo key
    {126, 92},  // right logo key
    {127, 93},  // menu key
};

// Extended codes of keys without a character: plain (and with Shift, where the
// old routine gave no code of its own), with Shift, with Ctrl, with Alt; 0: none.
struct ExtendedCodes {
    std::uint8_t make_code;
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr ExtendedCodes codes_without_character[] = {
    {59, 59, 84, 94, 104},  {60, 60, 85, 95, 105},  {61, 61, 86, 96, 106},   // F1-F3
    {62, 62, 87, 97, 107},  {63, 63, 88, 98, 108},  {64, 64, 89, 99, 109},   // F4-F6
    {65, 65, 90, 100, 110}, {66, 66, 91, 101, 111}, {67, 67, 92, 102, 112},  // F7-F9
    {68, 68, 93, 103, 113}, {87, 133, 135, 137, 139}, {88, 134, 136, 138, 140},  // F10-F12
    {71, 71, 71, 119, 151},  // Home
    {72, 72, 72, 141, 152},  // up
    {73, 73, 73, 132, 153},  // Page Up
    {75, 75, 75, 115, 155},  // left
    {76, 76, 76, 143, 0},    // keypad 5 with Num Lock off
    {77, 77, 77, 116, 157},  // right
    {79, 79, 79, 117, 159},  // End
    {80, 80, 80, 145, 160},  // down
    {81, 81, 81, 118, 161},  // Page Down
    {82, 82, 82, 146, 162},  // Insert
    {83, 83, 83, 147, 163},  // Delete
    {15, 0, 15, 148, 165},   // Tab: Shift+Tab and the others have no character
};

// Ctrl with a key of the main block: the control codes of the old routine, keyed
// by make code; a key not listed gives nothing with Ctrl.
struct CtrlCode {
    std::uint8_t make_code;
    std::uint8_t code;       // the character, or the extended code when `extended`
    bool extended;
};
constexpr CtrlCode ctrl_codes[] = {
    {1, 27, false},   // Escape
    {3, 3, true},     // 2: the NUL character, given as 0 and 3
    {7, 30, false},   // 6
    {12, 31, false},  // -
    {14, 127, false}, // Backspace
    {26, 27, false},  // [
    {27, 29, false},  // ]
    {28, 10, false},  // Enter
    {43, 28, false},  // backslash
    {57, 32, false},  // Space
};

// The printable characters of a US keyboard, by make code: unshifted, shifted.
constexpr const char* us_keys[] = {
    nullptr, nullptr, "1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)", "-_", "=+", nullptr, nullptr,
    "qQ", "wW", "eE", "rR", "tT", "yY", "uU", "iI", "oO", "pP", "[{", "]}", nullptr, nullptr, "aA", "sS",
    "dD", "fF", "gG", "hH", "jJ", "kK", "lL", ";:", "'\"", "`~", nullptr, "\\|", "zZ", "xX", "cC", "vV",
    "bB", "nN", "mM", ",<", ".>", "/?", nullptr, nullptr, nullptr, "  ",
};

// The letters of code page 437's upper half, with the letter each is made from.
constexpr std::pair<char32_t, char> accented_letters[] = {
    {U'Ç', 'c'}, {U'ü', 'u'}, {U'é', 'e'}, {U'â', 'a'}, {U'ä', 'a'}, {U'à', 'a'}, {U'å', 'a'}, {U'ç', 'c'},
    {U'ê', 'e'}, {U'ë', 'e'}, {U'è', 'e'}, {U'ï', 'i'}, {U'î', 'i'}, {U'ì', 'i'}, {U'Ä', 'a'}, {U'Å', 'a'},
    {U'É', 'e'}, {U'æ', 'a'}, {U'Æ', 'a'}, {U'ô', 'o'}, {U'ö', 'o'}, {U'ò', 'o'}, {U'û', 'u'}, {U'ù', 'u'},
    {U'ÿ', 'y'}, {U'Ö', 'o'}, {U'Ü', 'u'}, {U'á', 'a'}, {U'í', 'i'}, {U'ó', 'o'}, {U'ú', 'u'}, {U'ñ', 'n'},
    {U'Ñ', 'n'}, {U'ß', 's'},
};

Text extended_entry(std::uint8_t code)
{
    return Text{'\0', static_cast<char>(code)};
}

}  // namespace

std::uint8_t make_code_of(unsigned linux_code)
{
    if (linux_code >= 1 && linux_code <= 88 && linux_code != 84) {
        return static_cast<std::uint8_t>(linux_code);
    }
    for (const auto& key : extended_keys) {
        if (key.linux_code == linux_code) {
            return key.make_code;
        }
    }
    return 0;
}

std::uint8_t make_code_of_character(char32_t character)
{
    for (const auto& [letter, base] : accented_letters) {
        if (letter == character) {
            character = static_cast<char32_t>(base);
        }
    }
    if (character == 0 || character >= 128) {
        return 0;
    }
    for (std::size_t code = 0; code < std::size(us_keys); ++code) {
        const char* key = us_keys[code];
        if (key != nullptr && (static_cast<char32_t>(key[0]) == character || static_cast<char32_t>(key[1]) == character)) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return 0;
}

bool is_shift_or_lock(std::uint8_t make_code, unsigned linux_code)
{
    switch (make_code) {
    case 29:  // Ctrl
    case 42:  // left Shift
    case 54:  // right Shift
    case 56:  // Alt
    case 58:  // Caps Lock
    case 69:  // Num Lock
    case 70:  // Scroll Lock
    case 91:  // logo keys and the menu key: the old keyboard had none
    case 92:
    case 93:
        return true;
    case 55:  // Print Screen printed the screen; it made no entry
        return linux_code == 99;
    default:
        return false;
    }
}

Text key_entry(std::uint8_t make_code, unsigned linux_code, char32_t character, Modifiers held)
{
    if (make_code == 0 || is_shift_or_lock(make_code, linux_code)) {
        return {};
    }
    if (held.alt) {
        if (linux_code >= 71 && linux_code <= 83) {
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

}  // namespace platform::window
