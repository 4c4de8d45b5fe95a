// The ports of the machine, as the game reads, writes and waits on them.
//
// Each device serves its own ports in its own file: the palette DAC &H3C7, &H3C8
// and &H3C9 (palette.cpp), the display status &H3DA (display_status.cpp), the
// keyboard's scan codes &H60 (keyboard.cpp). The table below is the one list of
// them: read_port, write_port and wait_port all find a port there. A port that it
// does not hold reads 0 and takes writes without effect, and so does a port that
// its device only writes or only reads; a wait on a port that cannot be read
// returns at once, as there is nothing it could wait for.
#include <cstdint>

#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

struct Port {
    int number;
    int (*read)();            // null: the port reads 0
    void (*write)(int byte);  // null: a write does nothing
};

constexpr Port ports[] = {
    {PORT_PALETTE_READ_INDEX, nullptr, machine::write_palette_read_index},
    {PORT_PALETTE_WRITE_INDEX, nullptr, machine::write_palette_write_index},
    {PORT_PALETTE_DATA, machine::read_palette_data, machine::write_palette_data},
    {PORT_DISPLAY_STATUS, machine::read_display_status, nullptr},
    {PORT_KEYBOARD_DATA, machine::read_keyboard_data, nullptr},
};

// The port of that number (0 to 65535), or null when no device serves it.
const Port* find_port(int number)
{
    for (const Port& port : ports) {
        if (port.number == number) {
            return &port;
        }
    }
    return nullptr;
}

// The numbers that a port operation takes: a port from -65536 to 65535, which
// counts modulo 65536, and a mask or XOR value of 16 bits, signed or not.
// Anything outside is error 6.
bool valid_port(std::int64_t port)
{
    return port >= -65536 && port <= 65535;
}

bool valid_16_bit(std::int64_t value)
{
    return value >= -32768 && value <= 65535;
}

int port_number(std::int64_t port)
{
    return static_cast<int>(port & 0xFFFF);
}

view::PortWriteWatcher port_watcher = nullptr;
void* port_watcher_context = nullptr;
view::PortReadWatcher port_read_watcher = nullptr;
void* port_read_watcher_context = nullptr;

}  // namespace

void view::watch_port_writes(PortWriteWatcher watcher, void* context)
{
    port_watcher = watcher;
    port_watcher_context = context;
}

void view::watch_port_reads(PortReadWatcher watcher, void* context)
{
    port_read_watcher = watcher;
    port_read_watcher_context = context;
}

// The port number counts modulo 65536 and the value modulo 256.
void write_port(std::int64_t port, std::int64_t value)
{
    if (error_pending()) {
        return;
    }
    const int number = port_number(port);
    const auto byte = static_cast<int>(value & 0xFF);
    if (const Port* served = find_port(number); served != nullptr && served->write != nullptr) {
        served->write(byte);
    }
    if (port_watcher != nullptr) [[unlikely]] {
        port_watcher(number, byte, port_watcher_context);
    }
}

int read_port(std::int64_t port)
{
    if (error_pending()) {
        return 0;
    }
    if (!valid_port(port)) {
        raise_error(ERROR_OVERFLOW);
        return 0;
    }
    const int number = port_number(port);
    const Port* served = find_port(number);
    const int value = served != nullptr && served->read != nullptr ? served->read() : 0;
    if (port_read_watcher != nullptr) [[unlikely]] {
        port_read_watcher(number, value, port_read_watcher_context);
    }
    return value;
}

void wait_port(std::int64_t port, std::int64_t mask)
{
    wait_port(port, mask, 0);
}

// Reads the port as read_port does, sleeping a millisecond between reads; a
// request to end the program ends the wait.
void wait_port(std::int64_t port, std::int64_t mask, std::int64_t xor_value)
{
    if (error_pending()) {
        return;
    }
    if (!valid_port(port) || !valid_16_bit(mask) || !valid_16_bit(xor_value)) {
        raise_error(ERROR_OVERFLOW);
        return;
    }
    if (const Port* served = find_port(port_number(port)); served == nullptr || served->read == nullptr) {
        return;
    }
    const std::int64_t mask_bits = mask & 0xFFFF;
    const std::int64_t xor_bits = xor_value & 0xFFFF;
    for (;;) {
        machine::stop_if_end_requested();
        const std::int64_t value = read_port(port);
        if (((value ^ xor_bits) & mask_bits) != 0 || error_pending()) {
            return;
        }
        driver::clock().sleep_ms(1);
    }
}

}  // namespace platform
