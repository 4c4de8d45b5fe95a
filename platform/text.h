// Texts of the machine: byte strings of code page 437.
//
// The game's own texts are Finnish and are written here in UTF-8, readable, with
// the literal suffix _cp437, which turns them into code page 437 bytes while the
// program is compiled:
//
//     print_text("Tässä pelissä on tarkoitus"_cp437, true);
//
// A character that code page 437 has no byte for stops the compilation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A text: any number of bytes, each a code page 437 character; it may be empty.
using Text = std::string;

namespace cp437 {

// Unicode code points of the bytes 128 to 255 (generated from the C library's converter).
inline constexpr char32_t upper_half[128] = {
#include "platform/cp437_table.inc"
};

// The byte for a Unicode code point, or -1 when code page 437 has none. The
// printable ASCII characters keep their codes; the control codes stand for themselves.
constexpr int byte_of(char32_t code)
{
    if (code < 128) {
        return static_cast<int>(code);
    }
    for (int i = 0; i < 128; ++i) {
        if (upper_half[i] == code) {
            return 128 + i;
        }
    }
    return -1;
}

// The Unicode code point of a byte.
constexpr char32_t code_of(std::uint8_t byte)
{
    return byte < 128 ? char32_t{byte} : upper_half[byte - 128];
}

// A UTF-8 string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char chars[N];
    consteval Utf8Literal(const char (&text)[N])
    {
        for (std::size_t i = 0; i < N; ++i) {
            chars[i] = text[i];
        }
    }
};

// The converted literal: at most as many bytes as the UTF-8 text had.
template <std::size_t N>
struct Literal {
    char bytes[N] = {};
    std::size_t length = 0;
    constexpr operator std::string_view() const { return {bytes, length}; }
    operator Text() const { return Text(bytes, length); }
};

template <std::size_t N>
consteval Literal<N> convert(const Utf8Literal<N>& utf8)
{
    Literal<N> result;
    std::size_t i = 0;
    while (i + 1 < N) {  // the last char is the terminating zero
        const auto lead = static_cast<unsigned char>(utf8.chars[i]);
        char32_t code = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1Fu;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0Fu;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07u;
            extra = 3;
        } else {
            throw "malformed UTF-8 in a code page 437 text";
        }
        if (i + extra + 1 >= N) {
            throw "malformed UTF-8 in a code page 437 text";
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8.chars[i + k]);
            if ((next & 0xC0) != 0x80) {
                throw "malformed UTF-8 in a code page 437 text";
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        const int byte = byte_of(code);
        if (byte < 0) {
            throw "this character has no code page 437 byte";
        }
        result.bytes[result.length++] = static_cast<char>(byte);
        i += extra + 1;
    }
    return result;
}

}  // namespace cp437

inline namespace literals {
template <cp437::Utf8Literal S>
consteval auto operator""_cp437()
{
    return cp437::convert(S);
}
}  // namespace literals

}  // namespace platform
