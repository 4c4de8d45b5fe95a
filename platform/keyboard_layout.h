// The keyboard that both front ends deliver, the window and the headless driver:
// the keys of a US keyboard by their set-1 make codes, the characters they type,
// the letters of code page 437 that are made from a letter key, the keys that
// hold a state instead of typing, and the key-queue entry that the old keyboard
// routine made of a key press. A test that types through the headless driver
// thereby types what a player types at the window.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace platform::keyboard {

// The keys that hold a state (Shift, Ctrl, Alt, the locks) by make code.
inline constexpr std::uint8_t CTRL = 29;
inline constexpr std::uint8_t LEFT_SHIFT = 42;
inline constexpr std::uint8_t RIGHT_SHIFT = 54;
inline constexpr std::uint8_t ALT = 56;
inline constexpr std::uint8_t CAPS_LOCK = 58;
inline constexpr std::uint8_t NUM_LOCK = 69;
inline constexpr std::uint8_t SCROLL_LOCK = 70;
// The A key: where a letter that no key types is delivered when nothing nearer is.
inline constexpr std::uint8_t KEY_A = 30;

// Shift, Ctrl, Alt, the lock keys, and the logo and menu keys of later keyboards
// (the old one had none): they make no key-queue entry.
bool is_modifier(std::uint8_t make_code);

// The grey keys of the enhanced keyboard (the arrows, Insert, Delete, Home, End,
// Page Up, Page Down) send an E0 prefix and the make code of the keypad key in
// their place: true for the make codes that such a key shares with the keypad.
bool has_grey_key(std::uint8_t make_code);

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The character that a key types on a US keyboard with Num Lock off, as the
// window's X server gives it: with Shift, and with Caps Lock for the letters; 0
// for a key without one (the arrows, the function keys, the keypad's digits).
// `extended`: the key sends the E0 prefix (a grey key, the keypad's Enter and /).
char32_t character_of(std::uint8_t make_code, bool extended, bool shift, bool caps_lock);

// The key of the main block that types `byte` (a printable ASCII character, or
// Escape 27, Backspace 8, Tab 9, Enter 13): its make code and whether it needs
// Shift. False when no key types it.
bool key_that_types(char byte, std::uint8_t& make_code, bool& shift);

// The make code of the main block's key that types this character, or of the
// letter key it is made from (ä, å and à the A key's, ß the S key's); 0 when
// none, and for the control codes.
std::uint8_t key_of_character(char32_t character);

// The key-queue entry of a key press, as the old keyboard routine made it: the
// character's code page 437 byte; with Ctrl the control codes, with Alt the
// extended codes; 0 and an extended code for a key without a character (or for
// a letter that code page 437 lacks); the empty text for no entry. `character`
// as character_of gives it (0 for a key without one), `extended` as there.
Text entry_of(std::uint8_t make_code, bool extended, char32_t character, Modifiers held);

}  // namespace platform::keyboard
