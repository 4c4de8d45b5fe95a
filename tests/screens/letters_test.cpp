// The Finnish letters of the game's texts, as the bytes of code page 437 that the
// old screens and SCORES.DAT hold; pinned here once against the bytes themselves,
// not through the converter that makes them.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

using namespace platform::literals;
namespace cp437 = platform::cp437;

TEST(FinnishLetters, AreTheirCodePage437Bytes)
{
    struct Case {
        const char* letter;
        std::string converted;
        char32_t code;
        unsigned char byte;
    };
    const Case cases[] = {
        {"a with diaeresis", "ä"_cp437, U'\u00E4', 0x84},
        {"o with diaeresis", "ö"_cp437, U'\u00F6', 0x94},
        {"A with diaeresis", "Ä"_cp437, U'\u00C4', 0x8E},
        {"O with diaeresis", "Ö"_cp437, U'\u00D6', 0x99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.converted, std::string(1, static_cast<char>(c.byte))) << c.letter;
        EXPECT_EQ(cp437::byte_of(c.code), c.byte) << c.letter;
        EXPECT_EQ(cp437::code_of(c.byte), c.code) << c.letter;
    }
    // In a text of the game, among letters that keep their ASCII codes.
    EXPECT_EQ(std::string("PÄÄSIT LÖYDÄ"_cp437), "P\x8E\x8ESIT L\x99YD\x8E");
}

}  // namespace
