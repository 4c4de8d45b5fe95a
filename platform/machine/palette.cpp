// The palette: 256 entries of 8-bit intensities, read by the display at every frame.
#include <cmath>

#include "platform/machine/internal.h"
#include "platform/machine/screen.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace machine {

std::atomic<std::uint32_t> palette[256];

void restore_default_palette()
{
    for (int entry = 0; entry < 256; ++entry) {
        palette[entry].store(default_palette_entry(entry), std::memory_order_relaxed);
    }
}

// The DAC's 6-bit value v stored as round(v x 4.0634918212890625 - 0.49999991059303284),
// ties to even: 0 gives 0, 1 gives 4, 32 gives 130, 63 gives 255.
std::uint8_t intensity_of_component(int component)
{
    return static_cast<std::uint8_t>(std::lrint(component * 4.0634918212890625 - 0.49999991059303284));
}

}  // namespace machine

void set_palette()
{
    if (error_pending()) {
        return;
    }
    machine::restore_default_palette();
}

void set_palette(int entry, std::int64_t colour)
{
    if (error_pending()) {
        return;
    }
    // Red in bits 0-5, green in bits 8-13, blue in bits 16-21; no other bit may be set.
    constexpr std::int64_t component_bits = 0x3F3F3F;
    if (entry < 0 || entry > 255 || (colour & ~component_bits) != 0) {
        raise_error(5);
        return;
    }
    const auto red = machine::intensity_of_component(static_cast<int>(colour & 63));
    const auto green = machine::intensity_of_component(static_cast<int>(colour >> 8 & 63));
    const auto blue = machine::intensity_of_component(static_cast<int>(colour >> 16 & 63));
    machine::palette[entry].store(machine::pack_rgb(red, green, blue), std::memory_order_relaxed);
}

internal::Intensity internal::palette_intensity(int entry)
{
    const std::uint32_t rgb = machine::palette[entry & 255].load(std::memory_order_relaxed);
    return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb >> 16)};
}

}  // namespace platform
