// The Linux input codes of the keys, and the entries of their presses.
#include "platform/window/key_map.h"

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
    return keyboard::key_of_character(character);
}

Text key_entry(std::uint8_t make_code, unsigned linux_code, char32_t character, Modifiers held)
{
    // The keys with the E0 prefix are those whose make code differs from their
    // Linux code. A keycode that an input tool maps counts among them; it types
    // a key of the main block, where the prefix changes nothing.
    const bool extended = make_code != linux_code;
    return keyboard::entry_of(make_code, extended, character, held);
}

}  // namespace platform::window
