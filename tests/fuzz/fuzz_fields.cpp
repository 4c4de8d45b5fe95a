// libFuzzer target: the field readers of sequential files on any bytes a file can
// hold. Every byte of the input is the file; the first byte also picks the order
// of text and number reads. With VORPEX_FUZZ_ENDLESS=1 in the environment every
// file is endless: past its last byte it gives that byte for ever, as a device
// such as /dev/zero does, and each read must stop at the longest text. run.sh
// gives endless files a run of their own: each of their reads past the end takes
// 32,767 bytes, which would slow the run on short files a hundredfold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/machine/files_fields.h"

namespace {

// A file in memory. Reading past its end gives the end of the file, never a byte
// beyond it, or, for an endless file, its last byte again.
class MemoryFile final : public platform::fields::ByteSource {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size, bool endless)
        : data_(data), size_(size), endless_(endless && size > 0)
    {
    }
    int peek() override
    {
        if (position_ < size_) {
            return data_[position_];
        }
        return endless_ ? data_[size_ - 1] : platform::fields::END_OF_FILE;
    }
    void advance() override
    {
        if (position_ < size_ || endless_) {
            ++position_;
        }
    }
    std::size_t position() const { return position_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool endless_;
    std::size_t position_ = 0;
};

bool endless_files = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* endless = std::getenv("VORPEX_FUZZ_ENDLESS");
    endless_files = endless != nullptr && std::strcmp(endless, "1") == 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const unsigned order = size > 0 ? data[0] : 0;
    MemoryFile file(data, size, endless_files);
    std::string field;
    float number = 0;
    // Each read either takes at least one byte or reports the end: the loop ends.
    // In an endless file it ends after the first read that begins past the end,
    // of one byte repeated, as every later one would be.
    for (unsigned read = 0; !platform::fields::at_end(file); ++read) {
        const std::size_t before = file.position();
        const bool text = ((order >> (read % 8)) & 1) != 0;
        const auto outcome =
            text ? platform::fields::read_text_field(file, field) : platform::fields::read_number_field(file, number);
        if (outcome == platform::fields::Outcome::past_end) {
            break;
        }
        if (file.position() == before) {
            __builtin_trap();  // a read that took nothing would loop for ever
        }
        if (file.position() - before > platform::fields::LONGEST_FIELD_BYTES ||
            field.size() > platform::fields::LONGEST_FIELD_BYTES) {
            __builtin_trap();  // a read past the longest text
        }
        // A number read without error is a finite single; an overflow reads as 0.
        if (!text && ((outcome == platform::fields::Outcome::ok && !std::isfinite(number)) ||
                      (outcome == platform::fields::Outcome::overflow && number != 0))) {
            __builtin_trap();
        }
        if (before >= size) {
            break;
        }
    }
    return 0;
}
