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
// signed numbers, so 32,767 bytes. A field keeps no more than that of its own
// bytes (a plain field's text up to its comma or line end, less the blanks and
// tabs that trail it, the bytes between the quotes, a number's characters); a
// field that would keep more ends there, as at the end of a line but consuming
// nothing more, and the next read goes on from the next byte (in a plain field,
// the blanks and tabs before that byte that lie past the longest text are
// consumed already). The blanks before a field, those that trail a plain field,
// its line end and the rest skipped after a number or a closing quote are kept
// nowhere and have no bound: in a file without end (a device such as /dev/zero)
// such a skip runs until the source stops it.
inline constexpr std::size_t LONGEST_FIELD_BYTES = 32767;

// A source may also end a read altogether by throwing, as the file reader does at
// a request to end; the readers hold nothing that this would leave behind.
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
// It keeps at most LONGEST_FIELD_BYTES.
Outcome read_text_field(ByteSource& source, std::string& field);

// A number field: blanks skipped; a decimal number with an optional exponent
// (E or D), or &H / &O digits, of at most LONGEST_FIELD_BYTES; the rest of the
// field is skipped.
Outcome read_number_field(ByteSource& source, float& number);

// True when no byte is left to read (the end, or a byte 26 at the position).
bool at_end(ByteSource& source);

}  // namespace platform::fields
