// The keys of a US keyboard as the headless driver types them.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace platform::headless::keys {

// The key-queue entry of the key with that make code: its character with or
// without Shift, 0 and the code for a key without one, empty for the modifiers.
Text entry_of(std::uint8_t make_code, bool shift, bool caps_lock);

// The key that types `byte`: its make code and whether Shift is needed; false
// when no key of the keyboard gives it.
bool key_of(std::uint8_t byte, std::uint8_t& make_code, bool& shift);

// For a code page 437 byte without a key of its own: the make code of the letter
// key nearest to it (the plain letter of an accented one; the A key otherwise).
std::uint8_t nearest_letter_key(std::uint8_t byte);

}  // namespace platform::headless::keys
