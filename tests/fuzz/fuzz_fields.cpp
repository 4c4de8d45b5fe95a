// libFuzzer target: the field readers of sequential files on any bytes a file can
// hold. Every byte of the input is the file; the first byte also picks the order
// of text and number reads.
//
// With VORPEX_FUZZ_ENDLESS=1 in the environment every file is endless: past its
// last byte it gives that byte again, as a device such as /dev/zero does, for a
// stretch of three longest texts, and then it stops the read the way a request
// to end stops the file reader (the window closed); nothing else ends a skip
// without end on such a device. Only there can a field reach the longest text,
// so each endless file is also read a second time, side by side, after more
// blanks than the longest text: the blanks are skipped and kept nowhere, so
// both must give the same fields, ending at the same bytes. And no read may
// make an allocation larger than twice the longest text, which a text or a
// number that kept more than the longest text, or a skip that kept what it
// skips, would. run.sh gives endless files a run of their own: each one is read
// for some hundred kilobytes, which would slow the run on short files.
#include <sanitizer/allocator_interface.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/files_fields.h"

namespace {

using platform::fields::LONGEST_FIELD_BYTES;

// Thrown where a request to end would stop the read.
struct Stopped {};

constexpr std::size_t endless_stretch = 3 * LONGEST_FIELD_BYTES;
constexpr std::size_t leading_blanks = LONGEST_FIELD_BYTES + 1;

// A string grown a byte at a time to the longest text holds less than twice
// that: its store at most doubles as it grows.
constexpr std::size_t largest_allocation = 2 * LONGEST_FIELD_BYTES;

// A file in memory, after `blanks` blanks. Reading past its end gives the end of
// the file, never a byte beyond it, or, for an endless file, its last byte again
// up to the stop.
class MemoryFile final : public platform::fields::ByteSource {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size, std::size_t blanks, bool endless)
        : data_(data), size_(size), blanks_(blanks), endless_(endless && size > 0)
    {
    }
    int peek() override
    {
        if (position_ < blanks_) {
            return ' ';
        }
        const std::size_t at = position_ - blanks_;
        if (at < size_) {
            return data_[at];
        }
        if (!endless_) {
            return platform::fields::END_OF_FILE;
        }
        if (at - size_ >= endless_stretch) {
            throw Stopped{};
        }
        return data_[size_ - 1];
    }
    void advance() override
    {
        if (position_ < blanks_ + size_ || endless_) {
            ++position_;
        }
    }
    // The position from the file's first byte after the blanks.
    std::int64_t position() const
    {
        return static_cast<std::int64_t>(position_) - static_cast<std::int64_t>(blanks_);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t blanks_;
    bool endless_;
    std::size_t position_ = 0;
};

// The largest allocation made while a read runs.
bool watching_allocations = false;
std::size_t largest_allocated = 0;

void note_allocation(const volatile void*, std::size_t size)
{
    if (watching_allocations && size > largest_allocated) {
        largest_allocated = size;
    }
}

void note_free(const volatile void*) {}

// What one read gave, and where it left the file.
struct Read {
    bool stopped = false;
    platform::fields::Outcome outcome = platform::fields::Outcome::ok;
    std::string field;
    float number = 0;
    std::int64_t position = 0;
};

bool same(const Read& a, const Read& b)
{
    return a.stopped == b.stopped && a.outcome == b.outcome && a.field == b.field &&
           std::memcmp(&a.number, &b.number, sizeof a.number) == 0 && a.position == b.position;
}

Read read_field(MemoryFile& file, bool text)
{
    Read read;
    largest_allocated = 0;
    watching_allocations = true;
    try {
        read.outcome = text ? platform::fields::read_text_field(file, read.field)
                            : platform::fields::read_number_field(file, read.number);
    } catch (const Stopped&) {
        read.stopped = true;
    }
    watching_allocations = false;
    if (largest_allocated > largest_allocation) {
        __builtin_trap();  // a read that kept more than the longest text
    }
    read.position = file.position();
    return read;
}

bool endless_files = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* endless = std::getenv("VORPEX_FUZZ_ENDLESS");
    endless_files = endless != nullptr && std::strcmp(endless, "1") == 0;
    __sanitizer_install_malloc_and_free_hooks(note_allocation, note_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const unsigned order = size > 0 ? data[0] : 0;
    MemoryFile file(data, size, 0, endless_files);
    MemoryFile after_blanks(data, size, leading_blanks, endless_files);
    // Each read either takes at least one byte, reports the end or is stopped:
    // the loop ends.
    for (unsigned count = 0;; ++count) {
        const bool text = ((order >> (count % 8)) & 1) != 0;
        const std::int64_t before = file.position();
        bool at_end = false;
        try {
            at_end = platform::fields::at_end(file);
        } catch (const Stopped&) {
            break;
        }
        const Read read = read_field(file, text);
        if (endless_files && !same(read, read_field(after_blanks, text))) {
            __builtin_trap();  // the blanks before the first field changed a field
        }
        if (read.stopped) {
            break;
        }
        if (at_end && read.outcome != platform::fields::Outcome::past_end) {
            __builtin_trap();  // a read at the end of the file that gave a field
        }
        if (read.outcome == platform::fields::Outcome::past_end) {
            break;
        }
        if (read.position == before) {
            __builtin_trap();  // a read that took nothing would loop for ever
        }
        if (read.field.size() > LONGEST_FIELD_BYTES) {
            __builtin_trap();  // a text past the longest text
        }
        // A number read without error is a finite single; an overflow reads as 0.
        if (!text && ((read.outcome == platform::fields::Outcome::ok && !std::isfinite(read.number)) ||
                      (read.outcome == platform::fields::Outcome::overflow && read.number != 0))) {
            __builtin_trap();
        }
    }
    return 0;
}
