// The headless driver types what a player types at the window: both deliver keys
// from one keyboard layout, and for every key and every state of Shift, Ctrl, Alt
// and Caps Lock the driver's key press makes the entry that the window's key map
// gives for the same key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/keyboard_layout.h"
#include "platform/platform.h"
#include "platform/window/key_map.h"

namespace {

using platform::Text;
using platform::headless::Key;
using platform::headless::Session;
namespace keyboard = platform::keyboard;
namespace window = platform::window;

std::string shown(const Text& entry)
{
    std::string out;
    for (const char ch : entry) {
        out += std::to_string(static_cast<unsigned char>(ch)) + " ";
    }
    return out.empty() ? "(none)" : out;
}

// The Linux input code of the key that the headless driver means by a make code:
// the key of that code, unless the keypad shares the code with a grey key, which
// the driver means then, or only a key with the E0 prefix has it (the logo keys);
// 0 when the window has no such key.
unsigned linux_code_of(std::uint8_t make_code)
{
    unsigned found = 0;
    for (unsigned linux_code = 1; linux_code < 256; ++linux_code) {
        if (window::make_code_of(linux_code) != make_code) {
            continue;
        }
        const bool grey = linux_code != make_code;
        if (found == 0 || grey == keyboard::has_grey_key(make_code)) {
            found = linux_code;
        }
    }
    return found;
}

// The entry that the driver's press of `make_code` made, the modifiers held around
// it; Caps Lock stays as it was.
Text pressed(Session& session, std::uint8_t make_code, keyboard::Modifiers held)
{
    const struct {
        bool on;
        Key key;
    } modifiers[] = {{held.shift, Key::left_shift}, {held.ctrl, Key::ctrl}, {held.alt, Key::alt}};
    for (const auto& modifier : modifiers) {
        if (modifier.on) {
            session.press(modifier.key);
        }
    }
    session.tap(static_cast<Key>(make_code));
    if (make_code == keyboard::CAPS_LOCK) {
        session.tap(Key::caps_lock);  // the lock as it was
    }
    for (const auto& modifier : modifiers) {
        if (modifier.on) {
            session.release(modifier.key);
        }
    }
    return platform::read_key();
}

TEST(HeadlessKeys, EveryKeyInEveryStateGivesTheWindowsEntry)
{
    Session session;
    int compared = 0;
    for (const bool caps_lock : {false, true}) {
        if (caps_lock) {
            session.tap(Key::caps_lock);
        }
        for (int state = 0; state < 8; ++state) {
            const keyboard::Modifiers held{(state & 1) != 0, (state & 2) != 0, (state & 4) != 0};
            for (int code = 1; code < 256; ++code) {
                const auto make_code = static_cast<std::uint8_t>(code);
                const unsigned linux_code = linux_code_of(make_code);
                if (linux_code == 0) {
                    continue;
                }
                // The character that the X server gives the window for the key.
                const char32_t character =
                    keyboard::character_of(make_code, linux_code != make_code, held.shift, caps_lock);
                const Text expected = window::key_entry(make_code, linux_code, character, held);
                EXPECT_EQ(shown(pressed(session, make_code, held)), shown(expected))
                    << "make code " << code << (held.shift ? " Shift" : "") << (held.ctrl ? " Ctrl" : "")
                    << (held.alt ? " Alt" : "") << (caps_lock ? " Caps Lock" : "");
                ++compared;
            }
        }
    }
    // The main block, the keypad, the function keys and the logo keys, each in 16 states.
    EXPECT_EQ(compared, 16 * 90);
}

// A typed text goes in as the keys of a US keyboard that give it, each of which
// gives the window the same byte; a byte that no key gives comes with the make
// code that the window gives its character (the letter it is made from), or the
// A key's.
TEST(HeadlessKeys, TypedBytesComeAsTheKeysThatGiveThem)
{
    struct KeyOfByte {
        int make_code = 0;
        bool shift = false;
    };
    KeyOfByte keys[256];
    // The rows of the keyboard as their keycaps read, from the make code of each row's first key.
    const struct {
        int first;
        const char* plain;
        const char* shifted;
    } rows[] = {
        {2, "1234567890-=", "!@#$%^&*()_+"},
        {16, "qwertyuiop[]", "QWERTYUIOP{}"},
        {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    for (const auto& row : rows) {
        for (int i = 0; row.plain[i] != 0; ++i) {
            keys[static_cast<unsigned char>(row.plain[i])] = {row.first + i, false};
            keys[static_cast<unsigned char>(row.shifted[i])] = {row.first + i, true};
        }
    }
    keys[27] = {1, false};   // Escape
    keys[8] = {14, false};   // Backspace
    keys[9] = {15, false};   // Tab
    keys[13] = {28, false};  // Enter, which "\n" types as well
    keys[10] = {28, false};
    keys[static_cast<unsigned char>(' ')] = {57, false};

    Session session;
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        const Text expected(1, static_cast<char>(byte == '\n' ? '\r' : byte));
        session.type(Text(1, static_cast<char>(byte)));
        EXPECT_EQ(shown(platform::read_key()), shown(expected));
        const auto [make_code, shift] = keys[byte];
        int key = make_code;
        if (make_code != 0) {
            const auto code = static_cast<std::uint8_t>(make_code);
            const char32_t character = keyboard::character_of(code, false, shift, false);
            EXPECT_EQ(shown(window::key_entry(code, code, character, {shift, false, false})), shown(expected));
        } else {
            const char32_t character = platform::cp437::code_of(static_cast<std::uint8_t>(byte));
            key = window::make_code_of_character(character);
            if (key == 0) {
                key = keyboard::KEY_A;
            }
        }
        std::vector<int> codes = {key, key + 128};
        if (shift) {
            codes = {keyboard::LEFT_SHIFT, key, key + 128, keyboard::LEFT_SHIFT + 128};
        }
        for (const int code : codes) {
            EXPECT_EQ(platform::read_port(platform::PORT_KEYBOARD_DATA), code);
        }
    }
}

}  // namespace
