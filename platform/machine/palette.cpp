// The palette: 256 entries of 8-bit intensities, read by the display at every
// frame, and the VGA DAC's ports through which the game reads and writes them.
//
//   &H3C7  write: the read index; the next read of &H3C9 gives its red
//   &H3C8  write: the write index; the next write to &H3C9 sets its red
//   &H3C9  the data port: red, green, blue of the entry at the index, 6 bits each
//          (a write keeps the value's low 6 bits); after blue the index moves on
//          to the next entry, 255 wrapping to 0. The read and the write index
//          are independent of each other.
//
// The DAC keeps 6-bit components, the palette here 8-bit intensities; the two
// conversions below bring every 6-bit value back unchanged.
#include <cmath>

#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/machine/screen.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

struct DacIndex {
    int entry = 0;
    int component = 0;  // 0 red, 1 green, 2 blue

    void move_on()
    {
        if (++component == 3) {
            component = 0;
            entry = (entry + 1) & 255;
        }
    }
};

DacIndex read_index;
DacIndex write_index;

}  // namespace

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

void reset_palette_ports()
{
    read_index = {};
    write_index = {};
}

}  // namespace machine

// A stored 8-bit intensity c as the DAC's 6-bit value round(c / 3.984376 - 0.49999991059303284),
// ties to even.
int view::component_of_intensity(std::uint8_t intensity)
{
    return static_cast<int>(std::lrint(intensity / 3.984376 - 0.49999991059303284));
}

// &H3C7
void machine::write_palette_read_index(int byte)
{
    read_index = {byte, 0};
}

// &H3C8
void machine::write_palette_write_index(int byte)
{
    write_index = {byte, 0};
}

// &H3C9, read
int machine::read_palette_data()
{
    const std::uint32_t rgb = machine::palette[read_index.entry].load(std::memory_order_relaxed);
    const int value = view::component_of_intensity(static_cast<std::uint8_t>(rgb >> (8 * read_index.component)));
    read_index.move_on();
    return value;
}

// &H3C9, written
void machine::write_palette_data(int byte)
{
    // Only the game thread writes the palette, so the other two components can be
    // kept by a plain load and store.
    auto& entry = machine::palette[write_index.entry];
    const int shift = 8 * write_index.component;
    const std::uint32_t old = entry.load(std::memory_order_relaxed);
    const std::uint32_t intensity = machine::intensity_of_component(byte & 63);
    entry.store((old & ~(0xFFu << shift)) | intensity << shift, std::memory_order_relaxed);
    write_index.move_on();
}

view::Intensity view::palette_intensity(int entry)
{
    const std::uint32_t rgb = machine::palette[entry & 255].load(std::memory_order_relaxed);
    return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb >> 16)};
}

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
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const auto red = machine::intensity_of_component(static_cast<int>(colour & 63));
    const auto green = machine::intensity_of_component(static_cast<int>(colour >> 8 & 63));
    const auto blue = machine::intensity_of_component(static_cast<int>(colour >> 16 & 63));
    machine::palette[entry].store(display::rgb(red, green, blue), std::memory_order_relaxed);
}

}  // namespace platform
