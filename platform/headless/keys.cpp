// The US keyboard's keys by set-1 make code: the characters they give without and
// with Shift.
#include "platform/headless/keys.h"

#include <string_view>

namespace platform::headless::keys {

namespace {

// One row of the table below: the byte a key gives alone and with Shift. Escape, Backspace, Tab
// and Enter give the same control byte either way.
struct KeyCharacters {
    char plain;
    char shifted;
};

// Index: the make code. 0 marks a key without a character.
constexpr KeyCharacters characters[] = {
    {0, 0},      {27, 27},    {'1', '!'},  {'2', '@'}, {'3', '#'}, {'4', '$'},  {'5', '%'},  {'6', '^'},
    {'7', '&'},  {'8', '*'},  {'9', '('},  {'0', ')'}, {'-', '_'}, {'=', '+'},  {8, 8},      {9, 9},
    {'q', 'Q'},  {'w', 'W'},  {'e', 'E'},  {'r', 'R'}, {'t', 'T'}, {'y', 'Y'},  {'u', 'U'},  {'i', 'I'},
    {'o', 'O'},  {'p', 'P'},  {'[', '{'},  {']', '}'}, {13, 13},   {0, 0},      {'a', 'A'},  {'s', 'S'},
    {'d', 'D'},  {'f', 'F'},  {'g', 'G'},  {'h', 'H'}, {'j', 'J'}, {'k', 'K'},  {'l', 'L'},  {';', ':'},
    {'\'', '"'}, {'`', '~'},  {0, 0},      {'\\', '|'}, {'z', 'Z'}, {'x', 'X'}, {'c', 'C'},  {'v', 'V'},
    {'b', 'B'},  {'n', 'N'},  {'m', 'M'},  {',', '<'}, {'.', '>'}, {'/', '?'},  {0, 0},      {0, 0},
    {0, 0},      {' ', ' '},
};
// 58 rows, make codes 0 to 57 up to the space bar; any higher code, such as an arrow, has no
// character here.
constexpr int KEYS_WITH_CHARACTERS = sizeof characters / sizeof characters[0];

constexpr std::uint8_t CTRL = 29;
constexpr std::uint8_t LEFT_SHIFT = 42;
constexpr std::uint8_t RIGHT_SHIFT = 54;
constexpr std::uint8_t ALT = 56;
constexpr std::uint8_t CAPS_LOCK = 58;
constexpr std::uint8_t NUM_LOCK = 69;
constexpr std::uint8_t SCROLL_LOCK = 70;
constexpr std::uint8_t KEY_A = 30;

bool is_letter(char c)
{
    return c >= 'a' && c <= 'z';
}

// The plain letters of the Latin-1 letters U+00C0 to U+00FF, which hold the
// accented letters of code page 437.
constexpr std::string_view latin1_letters = "aaaaaaaceeeeiiiidnooooo ouuuuyps"
                                            "aaaaaaaceeeeiiiidnooooo ouuuuypy";

}  // namespace

Text entry_of(std::uint8_t make_code, bool shift, bool caps_lock)
{
    // Modifiers and locks put nothing in the key queue, so pressing Shift alone yields an empty
    // entry.
    if (make_code == CTRL || make_code == LEFT_SHIFT || make_code == RIGHT_SHIFT || make_code == ALT ||
        make_code == CAPS_LOCK || make_code == NUM_LOCK || make_code == SCROLL_LOCK) {
        return {};
    }
    // The bounds test keeps codes like the up arrow (72) out of the table; they fall through to
    // the two-byte entry "\0" followed by 72.
    if (make_code < KEYS_WITH_CHARACTERS && characters[make_code].plain != 0) {
        const KeyCharacters& key = characters[make_code];
        // Caps Lock flips case only for letters: Shift with Caps Lock on gives 'a' for code 30,
        // while Caps Lock alone still gives '1' for code 2.
        const bool upper = is_letter(key.plain) ? shift != caps_lock : shift;
        return Text(1, upper ? key.shifted : key.plain);
    }
    // The arrows and the other keys without a character: 0 and the key's code.
    return Text{'\0', static_cast<char>(make_code)};
}

bool key_of(std::uint8_t byte, std::uint8_t& make_code, bool& shift)
{
    // A line feed is typed as Enter, whose row holds 13.
    if (byte == '\n') {
        byte = '\r';
    }
    // The plain pass runs first, so a byte found there never asks for Shift; the byte != 0 test
    // keeps NUL from matching the 0 rows.
    for (int code = 1; code < KEYS_WITH_CHARACTERS; ++code) {
        if (characters[code].plain == static_cast<char>(byte) && byte != 0) {
            make_code = static_cast<std::uint8_t>(code);
            shift = false;
            return true;
        }
    }
    // Only bytes with no plain key reach this pass, e.g. '!' gives code 2 with Shift.
    for (int code = 1; code < KEYS_WITH_CHARACTERS; ++code) {
        if (characters[code].shifted == static_cast<char>(byte) && byte != 0) {
            make_code = static_cast<std::uint8_t>(code);
            shift = true;
            return true;
        }
    }
    return false;
}

std::uint8_t nearest_letter_key(std::uint8_t byte)
{
    const char32_t code = cp437::code_of(byte);
    char letter = 'a';
    // Only code points 0xC0 to 0xFF are looked up; a space in latin1_letters, or any other code
    // point, leaves the letter 'a'.
    if (code >= 0xC0 && code <= 0xFF && latin1_letters[code - 0xC0] != ' ') {
        letter = latin1_letters[code - 0xC0];
    }
    for (int key = 1; key < KEYS_WITH_CHARACTERS; ++key) {
        if (characters[key].plain == letter) {
            return static_cast<std::uint8_t>(key);
        }
    }
    return KEY_A;
}

}  // namespace platform::headless::keys
