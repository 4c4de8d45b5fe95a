// The palette and the VGA DAC's ports &H3C7, &H3C8 and &H3C9.
#include "machine_fixture.h"

namespace {

using platform::view::palette_intensity;
using platform::read_port;
using platform::write_port;
using screen_test::GraphicsTest;
using screen_test::take_error;

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& rgb)
{
    return out << "(" << rgb.red << ", " << rgb.green << ", " << rgb.blue << ")";
}

// An entry as the data port reads it back, 6 bits a component.
Rgb read_entry(int entry)
{
    // Setting the read index starts again at red, so the three reads that follow give red, green
    // and blue of that one entry, in that order. After blue the index moves on to the next entry.
    write_port(platform::PORT_PALETTE_READ_INDEX, entry);
    const int red = read_port(platform::PORT_PALETTE_DATA);
    const int green = read_port(platform::PORT_PALETTE_DATA);
    const int blue = read_port(platform::PORT_PALETTE_DATA);
    return {red, green, blue};
}

// The entry as held for the display, 8 bits a component, taken from the machine view rather than
// through the data port.
Rgb stored(int entry)
{
    const auto intensity = palette_intensity(entry);
    return {intensity.red, intensity.green, intensity.blue};
}

// The counterpart of read_entry: it sets the write index, then writes the three components, red
// first.
void write_entry(int entry, Rgb rgb)
{
    write_port(platform::PORT_PALETTE_WRITE_INDEX, entry);
    write_port(platform::PORT_PALETTE_DATA, rgb.red);
    write_port(platform::PORT_PALETTE_DATA, rgb.green);
    write_port(platform::PORT_PALETTE_DATA, rgb.blue);
}

TEST_F(GraphicsTest, DefaultPaletteHasTheStandardColours)
{
    const struct {
        int entry;
        Rgb rgb;
    } cases[] = {
        {0, {0, 0, 0}},     {1, {0, 0, 42}},     {2, {0, 42, 0}},    {3, {0, 42, 42}},  {4, {42, 0, 0}},
        {5, {42, 0, 42}},   {6, {42, 21, 0}},    {7, {42, 42, 42}},  {8, {21, 21, 21}}, {9, {21, 21, 63}},
        {12, {63, 21, 21}}, {14, {63, 63, 21}},  {15, {63, 63, 63}}, {16, {0, 0, 0}},   {31, {63, 63, 63}},
        {32, {0, 0, 63}},   {56, {31, 31, 63}},  {80, {45, 45, 63}}, {104, {0, 0, 28}}, {176, {0, 0, 16}},
        {182, {16, 0, 8}},  {224, {11, 11, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_entry(c.entry), c.rgb) << "entry " << c.entry;
    }
    // The grey ramp climbs from black to white.
    for (int entry = 17; entry < 32; ++entry) {
        const Rgb grey = read_entry(entry);
        EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue) << "entry " << entry;
        // Each entry is checked against the one before it, so from 17 to 31 every grey must be
        // strictly brighter than its predecessor.
        EXPECT_GT(grey.red, read_entry(entry - 1).red) << "entry " << entry;
    }
}

TEST_F(GraphicsTest, DefaultPaletteIsStoredAsEightBitIntensities)
{
    // round(v x 255 / 63) of each 6-bit component, and read back as v.
    const auto eight_bits = [](int v) { return (v * 255 + 31) / 63; };
    // Every entry from 0 to 255 is checked. For example, a 6-bit 42 gives (42 x 255 + 31) / 63 =
    // 10741 / 63 = 170 in integer division, and 21 gives 5386 / 63 = 85, the values the spot
    // checks below expect.
    for (int entry = 0; entry < 256; ++entry) {
        const Rgb six = read_entry(entry);
        EXPECT_EQ(stored(entry), (Rgb{eight_bits(six.red), eight_bits(six.green), eight_bits(six.blue)}))
            << "entry " << entry;
    }
    EXPECT_EQ(stored(1), (Rgb{0, 0, 170}));
    EXPECT_EQ(stored(8), (Rgb{85, 85, 85}));
    EXPECT_EQ(stored(14), (Rgb{255, 255, 85}));
}

// A written value keeps only its low six bits: 64 becomes 0, 65 and 257 become 1, and 255 becomes
// 63. The intensity column is the eight-bit rounding of that, e.g. 32 gives (32 x 255 + 31) / 63 =
// 130 and 1 gives 286 / 63 = 4.
TEST_F(GraphicsTest, DataPortWritesKeepTheLowSixBits)
{
    const struct {
        int written;
        int intensity;
        int read_back;
    } cases[] = {
        {0, 0, 0}, {1, 4, 1}, {32, 130, 32}, {63, 255, 63}, {64, 0, 0}, {65, 4, 1}, {255, 255, 63}, {256 + 1, 4, 1},
    };
    for (const auto& c : cases) {
        // write_entry sets the write index again on each pass, so every case lands on entry 40's
        // red, green and blue whatever the case before it wrote.
        write_entry(40, {c.written, c.written, c.written});
        EXPECT_EQ(stored(40), (Rgb{c.intensity, c.intensity, c.intensity})) << "written " << c.written;
        EXPECT_EQ(read_entry(40), (Rgb{c.read_back, c.read_back, c.read_back})) << "written " << c.written;
    }
}

// All 64 values of each component go through the ports and back. Green falls as red rises and blue
// runs at half speed, so a swapped or shifted component would show.
TEST_F(GraphicsTest, EveryWrittenComponentReadsBackUnchanged)
{
    for (int v = 0; v < 64; ++v) {
        write_entry(100, {v, 63 - v, v / 2});
        EXPECT_EQ(read_entry(100), (Rgb{v, 63 - v, v / 2})) << "v " << v;
    }
}

TEST_F(GraphicsTest, IndexesMoveOnAfterBlueAndWrap)
{
    // Seven writes from entry 255: three fill 255, the index wraps to 0 and three fill it, and the
    // seventh reaches only entry 1's red. Entry 1's green and blue keep their defaults, 0 and 42.
    write_port(platform::PORT_PALETTE_WRITE_INDEX, 255);
    for (int v : {1, 2, 3, 4, 5, 6, 7}) {
        write_port(platform::PORT_PALETTE_DATA, v);
    }
    EXPECT_EQ(read_entry(255), (Rgb{1, 2, 3}));
    EXPECT_EQ(read_entry(0), (Rgb{4, 5, 6}));
    EXPECT_EQ(read_entry(1), (Rgb{7, 0, 42}));  // the rest of blue's entry unchanged

    // The read index wraps the same way: after entry 255's three components, the fourth read gives
    // entry 0's red, which the writes above set to 4.
    write_port(platform::PORT_PALETTE_READ_INDEX, 255);
    for (int i = 0; i < 3; ++i) {
        read_port(platform::PORT_PALETTE_DATA);
    }
    EXPECT_EQ(read_port(platform::PORT_PALETTE_DATA), 4);  // entry 0's red
}

TEST_F(GraphicsTest, ReadAndWriteIndexesAreIndependent)
{
    // Writes and reads are interleaved. Each index keeps its own place and its own component, so
    // the reads walk through entry 4 while the writes fill entry 9.
    write_port(platform::PORT_PALETTE_READ_INDEX, 4);  // red (42, 0, 0)
    write_port(platform::PORT_PALETTE_WRITE_INDEX, 9);
    write_port(platform::PORT_PALETTE_DATA, 1);
    EXPECT_EQ(read_port(platform::PORT_PALETTE_DATA), 42);
    write_port(platform::PORT_PALETTE_DATA, 2);
    EXPECT_EQ(read_port(platform::PORT_PALETTE_DATA), 0);
    write_port(platform::PORT_PALETTE_DATA, 3);
    EXPECT_EQ(read_port(platform::PORT_PALETTE_DATA), 0);
    EXPECT_EQ(read_entry(9), (Rgb{1, 2, 3}));

    // Setting an index starts again at red.
    write_port(platform::PORT_PALETTE_WRITE_INDEX, 10);
    // Writing the index 10 again before green restarts at red, so 6 replaces the 5 instead of
    // going to green.
    write_port(platform::PORT_PALETTE_DATA, 5);
    write_port(platform::PORT_PALETTE_WRITE_INDEX, 10);
    write_port(platform::PORT_PALETTE_DATA, 6);
    EXPECT_EQ(read_entry(10).red, 6);
}

TEST_F(GraphicsTest, PortNumbersAndValuesWrap)
{
    // The port number is taken modulo 65536 and the index value modulo 256: the write-index port
    // plus 65536 still selects it, and 276 selects entry 20.
    write_port(platform::PORT_PALETTE_WRITE_INDEX + 65536, 256 + 20);  // port &H3C8, entry 20
    write_port(platform::PORT_PALETTE_DATA - 65536, 33);
    EXPECT_EQ(read_entry(20).red, 33);
    EXPECT_EQ(read_port(platform::PORT_PALETTE_READ_INDEX - 65536), 0);  // in range, not served
    // None of the wrapped port numbers above raised an error.
    EXPECT_EQ(take_error(), 0);
}

TEST_F(GraphicsTest, ReadPortOutsideTheRangeOverflows)
{
    // Port numbers from -65536 through 65535 are accepted. Any number outside that range reads 0
    // and raises error 6, while the two edge values below read 0 and raise nothing.
    for (std::int64_t port : {-65537LL, 65536LL, 1LL << 40}) {
        EXPECT_EQ(read_port(port), 0) << "port " << port;
        EXPECT_EQ(take_error(), 6) << "port " << port;
    }
    EXPECT_EQ(read_port(-65536), 0);
    EXPECT_EQ(read_port(65535), 0);
    EXPECT_EQ(take_error(), 0);
}

TEST_F(GraphicsTest, SetPaletteBothForms)
{
    // The long form packs red in the low byte, green from bit 8 and blue from bit 16, each 0 to
    // 63: 63 | 32 << 8 | 1 << 16 stores 255, 130, 4.
    platform::set_palette(5, 63 | 32 << 8 | 1 << 16);
    EXPECT_EQ(stored(5), (Rgb{255, 130, 4}));
    EXPECT_EQ(read_entry(5), (Rgb{63, 32, 1}));
    platform::set_palette(0, 0);
    EXPECT_EQ(stored(0), (Rgb{0, 0, 0}));

    // Each of these is refused with error 5 and changes nothing: a component of 64 in any of the
    // three bytes (64, 64 << 8, 64 << 16), a negative colour, and an entry outside 0 to 255.
    for (auto [entry, colour] :
         {std::pair<int, std::int64_t>{5, 64}, {5, 1 << 14}, {5, 1 << 22}, {5, -1}, {256, 0}, {-1, 0}}) {
        platform::set_palette(entry, colour);
        EXPECT_EQ(take_error(), 5) << "entry " << entry << ", colour " << colour;
    }
    EXPECT_EQ(read_entry(5), (Rgb{63, 32, 1}));

    write_entry(182, {1, 2, 3});
    // With no arguments the whole default palette comes back, entry 182 included.
    platform::set_palette();
    EXPECT_EQ(read_entry(5), (Rgb{42, 0, 42}));
    EXPECT_EQ(read_entry(182), (Rgb{16, 0, 8}));
}

TEST_F(GraphicsTest, ASwitchOfModeBringsTheDefaultPaletteBack)
{
    // Any switch of screen mode restores the defaults, so the changed entry 7 reads (42, 42, 42)
    // again.
    write_entry(7, {1, 2, 3});
    platform::set_screen_mode(platform::MODE_TEXT);
    EXPECT_EQ(read_entry(7), (Rgb{42, 42, 42}));
}

TEST_F(GraphicsTest, PortsDoNothingWhileAnErrorIsPending)
{
    // The read index is set before the error so that the last read can show it never moved.
    write_port(platform::PORT_PALETTE_READ_INDEX, 4);
    platform::raise_error(5);
    write_port(platform::PORT_PALETTE_WRITE_INDEX, 1);
    write_port(platform::PORT_PALETTE_DATA, 63);
    platform::set_palette(1, 63);
    platform::set_palette();
    // While the error is pending, every port and palette call does nothing and a read gives 0.
    // Once take_error clears it, reading resumes at entry 4's red, 42, and entry 1 still holds its
    // default intensities.
    EXPECT_EQ(read_port(platform::PORT_PALETTE_DATA), 0);
    EXPECT_EQ(take_error(), 5);
    EXPECT_EQ(read_port(platform::PORT_PALETTE_DATA), 42);  // the read index did not move
    EXPECT_EQ(stored(1), (Rgb{0, 0, 170}));
}

}  // namespace
