// The field readers of sequential text files, apart from the files themselves so
// that any bytes can be fed to them (the fuzzer does).
//
// A file is read as a stream of bytes with one byte of look-ahead. A byte 26
// (Ctrl+Z, the old end-of-file mark) counts as the end of the file.
#pragma once

#include <cstddef>
#include <string>

namespace platform::fields {

inline constexpr int END_OF_FILE = -1;
inline constexpr int READ_FAILED = -2;

// The longest text the old machine could hold: its string lengths were 16-bit
// signed numbers, so 32,767 bytes. One field read takes no more bytes than that
// from the file, counting the blanks skipped before the field and the rest of
// the field skipped after it; there it stops, as at the end of a line but
// consuming nothing more, and the next read goes on from the next byte. A file
// without end (a device such as /dev/zero) thus gives fields, not a read that
// never returns.
inline constexpr std::size_t LONGEST_FIELD_BYTES = 32767;

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The byte at the position (0..255), END_OF_FILE, or READ_FAILED.
    virtual int peek() = 0;
    // Moves past the byte that peek gave.
    virtual void advance() = 0;
};

enum class Outcome {
    ok,
    past_end,     // error 62: the end of the file before the field
    overflow,     // error 6: a number too large for single precision, or too long
    read_failed,  // the file could not be read
};

// A text field: blanks and tabs skipped; a quoted field up to the closing quote
// (commas and line ends included), or a plain one up to a comma or line end with
// trailing blanks and tabs cut. The comma or line end that ends it is consumed.
// It takes at most LONGEST_FIELD_BYTES from the source.
Outcome read_text_field(ByteSource& source, std::string& field);

// A number field: blanks skipped; a decimal number with an optional exponent
// (E or D), or &H / &O digits; the rest of the field is skipped. It takes at
// most LONGEST_FIELD_BYTES from the source.
Outcome read_number_field(ByteSource& source, float& number);

// True when no byte is left to read (the end, or a byte 26 at the position).
bool at_end(ByteSource& source);

}  // namespace platform::fields
