// The keys as the old keyboard delivered them: make codes and key-queue entries.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/window/key_map.h"

namespace platform::window {
namespace {

// Checks the window's key map, which turns a Linux input code into the old keyboard's make code
// and, given the character the window received and the modifiers held, into the entry the key
// queue holds. The table test passes each case's code through make_code_of and feeds the result
// into key_entry, so both steps are checked together. Other tests pin the identity of the main
// block, the empty answer for keys with no make code, and the search for the key that types a
// character. Entries are compared as lists of byte values, so zero and non-ASCII bytes show in
// failures.
std::string shown(const Text& entry)
{
    std::string out;
    for (const char ch : entry) {
        out += std::to_string(static_cast<unsigned char>(ch)) + " ";
    }
    return out.empty() ? "(none)" : out;
}

// An extended entry: a zero byte followed by the code, as keys with no character give; ext(72) is
// the up arrow's entry.
Text ext(int code)
{
    return Text{'\0', static_cast<char>(code)};
}

// One row of the table: the Linux code, character and held modifiers go in, and the expected make
// code and queue entry come out; name only labels failures.
struct KeyCase {
    const char* name;
    unsigned linux_code;
    char32_t character;
    Modifiers held;
    int make_code;
    Text entry;
};

TEST(KeyMap, GivesTheOldMakeCodesAndEntries)
{
    constexpr Modifiers none{};
    constexpr Modifiers shift{true, false, false};
    constexpr Modifiers ctrl{false, true, false};
    constexpr Modifiers alt{false, false, true};
    const KeyCase cases[] = {
        {"Escape", 1, 27, none, 1, "\x1b"},
        {"Enter", 28, 13, none, 28, "\r"},
        {"keypad Enter", 96, 13, none, 28, "\r"},
        {"p", 25, U'p', none, 25, "p"},
        {"Shift+P", 25, U'P', shift, 25, "P"},
        {"1", 2, U'1', none, 2, "1"},
        {"Shift+1", 2, U'!', shift, 2, "!"},
        {"space", 57, U' ', none, 57, " "},
        {"Backspace", 14, 8, none, 14, "\b"},
        {"Tab", 15, 9, none, 15, "\t"},
        {"Shift+Tab", 15, 9, shift, 15, ext(15)},
        {"up", 103, 0, none, 72, ext(72)},
        {"left", 105, 0, none, 75, ext(75)},
        {"right", 106, 0, none, 77, ext(77)},
        {"down", 108, 0, none, 80, ext(80)},
        {"Shift+up", 103, 0, shift, 72, ext(72)},
        {"Ctrl+left", 105, 0, ctrl, 75, ext(115)},
        {"Ctrl+right", 106, 0, ctrl, 77, ext(116)},
        {"Alt+up", 103, 0, alt, 72, ext(152)},
        {"Delete", 111, 0, none, 83, ext(83)},
        {"Home", 102, 0, none, 71, ext(71)},
        {"keypad 7, Num Lock on", 71, U'7', none, 71, "7"},
        {"keypad 7, Num Lock off", 71, 0, none, 71, ext(71)},
        {"keypad 8, Num Lock off", 72, 0, none, 72, ext(72)},
        {"F1", 59, 0, none, 59, ext(59)},
        {"Shift+F1", 59, 0, shift, 59, ext(84)},
        {"Ctrl+F10", 68, 0, ctrl, 68, ext(103)},
        {"Alt+F4", 62, 0, alt, 62, ext(107)},
        {"F11", 87, 0, none, 87, ext(133)},
        {"F12", 88, 0, none, 88, ext(134)},
        {"Ctrl+C", 46, U'c', ctrl, 46, "\x03"},
        {"Ctrl+Shift+A", 30, U'A', Modifiers{true, true, false}, 30, "\x01"},
        {"Ctrl+[", 26, U'[', ctrl, 26, "\x1b"},
        {"Ctrl+Enter", 28, 13, ctrl, 28, "\n"},
        {"Ctrl+2", 3, U'2', ctrl, 3, ext(3)},
        {"Ctrl+1: nothing", 2, U'1', ctrl, 2, ""},
        {"Alt+X", 45, U'x', alt, 45, ext(45)},
        {"Alt+1", 2, U'1', alt, 2, ext(120)},
        {"Alt+=", 13, U'=', alt, 13, ext(131)},
        {"ä", 40, U'ä', none, 40, "\x84"},
        {"Ö", 39, U'Ö', shift, 39, "\x99"},
        {"å", 26, U'å', none, 26, "\x86"},
        {"a letter code page 437 lacks", 18, U'€', none, 18, ext(18)},
        {"left Shift", 42, 0, none, 42, ""},
        {"right Shift", 54, 0, none, 54, ""},
        {"Ctrl", 29, 0, ctrl, 29, ""},
        {"right Ctrl", 97, 0, ctrl, 29, ""},
        {"Alt", 56, 0, alt, 56, ""},
        {"right Alt", 100, 0, none, 56, ""},
        {"Caps Lock", 58, 0, none, 58, ""},
        {"Num Lock", 69, 0, none, 69, ""},
        {"Scroll Lock", 70, 0, none, 70, ""},
        {"keypad *", 55, U'*', none, 55, "*"},
        {"Print Screen", 99, 0, none, 55, ""},
        {"logo key", 125, 0, none, 91, ""},
    };
    for (const auto& key : cases) {
        SCOPED_TRACE(key.name);
        // The make code comes from the map, not from the case, so a wrong code fails here and also
        // skews the entry below. Shift+F1 turns make code 59 into ext(84), Ctrl+F10 turns 68 into
        // 103, and Alt+F4 turns 62 into 107.
        const std::uint8_t make_code = make_code_of(key.linux_code);
        EXPECT_EQ(make_code, key.make_code);
        EXPECT_EQ(shown(key_entry(make_code, key.linux_code, key.character, key.held)), shown(key.entry));
    }
}

TEST(KeyMap, TheMainBlockKeepsItsLinuxCodes)
{
    // Codes 1 to 83 pass through unchanged, so only keys beyond them need translating, such as up
    // at 103 becoming 72.
    for (unsigned code = 1; code <= 83; ++code) {
        EXPECT_EQ(make_code_of(code), code) << "Linux input code " << code;
    }
}

TEST(KeyMap, KeysTheOldKeyboardLackedHaveNoCode)
{
    // Make code 0 gives an empty entry even when a character came with it, so such a key types
    // nothing.
    for (const unsigned code : {0u, 84u, 113u, 114u, 115u, 142u, 200u, 255u}) {
        EXPECT_EQ(make_code_of(code), 0) << "Linux input code " << code;
        EXPECT_EQ(key_entry(0, code, U'a', {}), "") << "Linux input code " << code;
    }
}

TEST(KeyMap, FindsTheKeyThatTypesACharacter)
{
    // A letter with a mark is found on its plain letter's key: ä on 30 like a, é on 18, ñ on 49.
    // €, £ and 0 have no key and give 0.
    const std::pair<char32_t, int> cases[] = {
        {U'a', 30},  {U'A', 30}, {U'z', 44},  {U'1', 2},  {U'!', 2},  {U'=', 13}, {U'+', 13}, {U'[', 26},
        {U'\'', 40}, {U'"', 40}, {U'\\', 43}, {U'|', 43}, {U'/', 53}, {U' ', 57}, {U'ä', 30}, {U'Ö', 24},
        {U'å', 30},  {U'ñ', 49}, {U'é', 18},  {U'ß', 31}, {U'€', 0},  {U'£', 0},  {0, 0},
    };
    for (const auto& [character, make_code] : cases) {
        EXPECT_EQ(make_code_of_character(character), make_code) << "U+" << std::hex << int(character);
    }
}

}  // namespace
}  // namespace platform::window
