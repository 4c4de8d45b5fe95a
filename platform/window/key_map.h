// The keyboard as the old machine delivered it, from the keys of this one: the
// set-1 make code of each Linux input code, and the key-queue entry of a key
// press as the keyboard layout (platform/keyboard_layout.h) makes it.
#pragma once

#include <cstdint>

#include "platform/keyboard_layout.h"
#include "platform/text.h"

namespace platform::window {

// The make code of the key with this Linux input code (an X keycode less 8);
// 0 for a key the old keyboard did not have.
std::uint8_t make_code_of(unsigned linux_code);

// The make code of the US key that types this character, or of the letter it is
// made from (ä, å and à the A key's); 0 when none. For keys that the X server
// maps on the fly, as input tools do, on keycodes that no keyboard has.
std::uint8_t make_code_of_character(char32_t character);

// The Pause key (Linux input code 119); Ctrl+Pause is Break.
inline constexpr unsigned LINUX_PAUSE = 119;

using Modifiers = keyboard::Modifiers;

// The key-queue entry of a key press. `character` is the Unicode character that
// the key gives with the Shift, AltGr and lock state of the moment (0 for a key
// without a character: arrows, function keys, Insert and Delete, the keypad with
// Num Lock off). Ctrl and Alt make the control codes and extended codes of the
// old keyboard routine. The empty text: no entry.
Text key_entry(std::uint8_t make_code, unsigned linux_code, char32_t character, Modifiers held);

}  // namespace platform::window
