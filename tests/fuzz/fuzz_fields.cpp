// libFuzzer target: the field readers of sequential files on any bytes a file can
// hold. Every byte of the input is the file; the first byte also picks the order
// of text and number reads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine/files_fields.h"

namespace {

// A file in memory. Reading past its end gives the end of the file, never a byte
// beyond it.
class MemoryFile final : public platform::fields::ByteSource {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int peek() override { return position_ < size_ ? data_[position_] : platform::fields::END_OF_FILE; }
    void advance() override
    {
        if (position_ < size_) {
            ++position_;
        }
    }
    std::size_t position() const { return position_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryFile file(data, size);
    const unsigned order = size > 0 ? data[0] : 0;
    std::string field;
    float number = 0;
    // Each read either takes at least one byte or reports the end: the loop ends.
    for (unsigned read = 0; !platform::fields::at_end(file); ++read) {
        const std::size_t before = file.position();
        const bool text = ((order >> (read % 8)) & 1) != 0;
        const auto outcome = text ? platform::fields::read_text_field(file, field)
                                  : platform::fields::read_number_field(file, number);
        if (outcome == platform::fields::Outcome::past_end) {
            break;
        }
        if (file.position() == before) {
            __builtin_trap();  // a read that took nothing would loop for ever
        }
        // A number read without error is a finite single; an overflow reads as 0.
        if (!text && ((outcome == platform::fields::Outcome::ok && !std::isfinite(number)) ||
                      (outcome == platform::fields::Outcome::overflow && number != 0))) {
            __builtin_trap();
        }
    }
    return 0;
}
