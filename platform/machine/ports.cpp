// The ports that the game reads and writes.
//
// The VGA DAC, the palette's registers:
//   &H3C7  write: the read index; the next read of &H3C9 gives its red
//   &H3C8  write: the write index; the next write to &H3C9 sets its red
//   &H3C9  the data port: red, green, blue of the entry at the index, 6 bits each
//          (a write keeps the value's low 6 bits); after blue the index moves on
//          to the next entry, 255 wrapping to 0. The read and the write index
//          are independent of each other.
// The DAC keeps 6-bit components, the palette here 8-bit intensities; the two
// conversions below bring every 6-bit value back unchanged.
// &H3DA (the display status) and &H60 (the keyboard's scan codes) belong to the
// display and the keyboard.
#include <cmath>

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

internal::PortWriteWatcher port_watcher = nullptr;
void* port_watcher_context = nullptr;
internal::PortReadWatcher port_read_watcher = nullptr;
void* port_read_watcher_context = nullptr;

// An 8-bit intensity c as the 6-bit value round(c / 3.984376 - 0.49999991059303284), ties to even.
int component_of_intensity(std::uint8_t intensity)
{
    return static_cast<int>(std::lrint(intensity / 3.984376 - 0.49999991059303284));
}

}  // namespace

void machine::reset_palette_ports()
{
    read_index = {};
    write_index = {};
}

void write_port(std::int64_t port, std::int64_t value)
{
    if (error_pending()) {
        return;
    }
    const auto port16 = static_cast<int>(port & 0xFFFF);
    const auto byte = static_cast<int>(value & 0xFF);
    switch (port16) {
    case PORT_PALETTE_READ_INDEX:
        read_index = {byte, 0};
        break;
    case PORT_PALETTE_WRITE_INDEX:
        write_index = {byte, 0};
        break;
    case PORT_PALETTE_DATA: {
        // Only the game thread writes the palette, so the other two components
        // can be kept by a plain load and store.
        auto& entry = machine::palette[write_index.entry];
        const int shift = 8 * write_index.component;
        const std::uint32_t old = entry.load(std::memory_order_relaxed);
        const std::uint32_t intensity = machine::intensity_of_component(byte & 63);
        entry.store((old & ~(0xFFu << shift)) | intensity << shift, std::memory_order_relaxed);
        write_index.move_on();
        break;
    }
    default:
        break;
    }
    if (port_watcher != nullptr) [[unlikely]] {
        port_watcher(port16, byte, port_watcher_context);
    }
}

void internal::watch_port_writes(PortWriteWatcher watcher, void* context)
{
    port_watcher = watcher;
    port_watcher_context = context;
}

void internal::watch_port_reads(PortReadWatcher watcher, void* context)
{
    port_read_watcher = watcher;
    port_read_watcher_context = context;
}

namespace {

int read_served_port(int port16)
{
    switch (port16) {
    case PORT_PALETTE_DATA: {
        const std::uint32_t rgb = machine::palette[read_index.entry].load(std::memory_order_relaxed);
        const int value = component_of_intensity(static_cast<std::uint8_t>(rgb >> (8 * read_index.component)));
        read_index.move_on();
        return value;
    }
    case PORT_DISPLAY_STATUS:
        return internal::read_display_status();
    case PORT_KEYBOARD_DATA:
        return internal::read_keyboard_data();
    default:
        return 0;
    }
}

}  // namespace

int read_port(std::int64_t port)
{
    if (error_pending()) {
        return 0;
    }
    if (port < -65536 || port > 65535) {
        raise_error(6);
        return 0;
    }
    const auto port16 = static_cast<int>(port & 0xFFFF);
    const int value = read_served_port(port16);
    if (port_read_watcher != nullptr) [[unlikely]] {
        port_read_watcher(port16, value, port_read_watcher_context);
    }
    return value;
}

}  // namespace platform
