// A captured screen rectangle, as capture_image writes it and put_image reads it:
//   bytes 0-1  the width in bits (width x 8), 16-bit little-endian
//   bytes 2-3  the height, 16-bit little-endian
//   then the width x height palette indices, row by row from the top.
// The game dimensions its buffers in four-byte elements and passes them whole;
// a buffer of zeros holds an empty image, which draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

template <std::size_t Elements>
struct ImageBuffer {
    std::int32_t element[Elements];

    std::span<std::uint8_t> bytes() { return {reinterpret_cast<std::uint8_t*>(element), sizeof element}; }
    std::span<const std::uint8_t> bytes() const
    {
        return {reinterpret_cast<const std::uint8_t*>(element), sizeof element};
    }
};

}  // namespace platform
