// The field readers of sequential text files.
#include "platform/machine/files_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace platform::fields {

namespace {

constexpr int CTRL_Z = 26;
constexpr int CR = 13;
constexpr int LF = 10;
constexpr std::size_t MAX_SIGNIFICANT_DIGITS = 256;

// One field read's view of the file. Only the bytes that the field keeps count
// towards the longest text: a plain field's text up to its comma or line end,
// less the blanks and tabs that trail it, the bytes between the quotes, a
// number's own characters. The blanks before a field, those that trail a plain
// field, its line end and the rest skipped after a number or a closing quote keep
// nothing, so they count for nothing and have no bound: a file without end is
// stopped there only by a request to end, between two of the reader's buffers.
// Once the field holds LONGEST_FIELD_BYTES it takes no more: it ends there, as at
// a line end that is not consumed.
class FieldBytes {
public:
    explicit FieldBytes(ByteSource& source) : source_(source) {}
    FieldBytes(const FieldBytes&) = delete;
    FieldBytes& operator=(const FieldBytes&) = delete;

    // The byte at the position, with byte 26 read as the end of the file.
    int look()
    {
        const int byte = source_.peek();
        return byte == CTRL_Z ? END_OF_FILE : byte;
    }
    // Moves past the byte that look gave, which the field does not keep.
    void skip() { source_.advance(); }
    // Moves past the byte that look gave, which the field keeps. False, moving
    // nothing, when the field already holds LONGEST_FIELD_BYTES: it is cut there.
    bool take()
    {
        if (kept_ == LONGEST_FIELD_BYTES) {
            cut_ = true;
            return false;
        }
        source_.advance();
        ++kept_;
        return true;
    }
    // Counts `count` bytes already moved past, which a later byte makes the
    // field's own, as kept: at most as many as the field has room for, so that
    // the next take cuts the field when they would pass LONGEST_FIELD_BYTES.
    void keep(std::size_t count) { kept_ += std::min(count, room()); }
    // How many more bytes the field could keep.
    std::size_t room() const { return LONGEST_FIELD_BYTES - kept_; }
    // The field has ended at the longest text, before a byte that it would keep.
    bool cut() const { return cut_; }

private:
    ByteSource& source_;
    std::size_t kept_ = 0;
    bool cut_ = false;
};

bool is_line_end(int byte)
{
    return byte == CR || byte == LF;
}

bool is_digit(int byte)
{
    return byte >= '0' && byte <= '9';
}

int hex_value(int byte)
{
    if (is_digit(byte)) {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

// CR LF, LF CR, a lone CR or a lone LF: one line end.
void consume_line_end(FieldBytes& source)
{
    const int first = source.look();
    source.skip();
    const int second = source.look();
    if ((first == CR && second == LF) || (first == LF && second == CR)) {
        source.skip();
    }
}

// The rest of a field, up to and including the next comma or line end; it keeps
// nothing, however long it runs. After a number (`after_number`) a blank followed
// by anything but a blank, a comma or a line end ends the field before that
// byte; after a quoted text it does not.
Outcome skip_to_field_end(FieldBytes& source, bool after_number)
{
    for (;;) {
        const int byte = source.look();
        if (byte == END_OF_FILE) {
            return Outcome::ok;
        }
        if (byte == READ_FAILED) {
            return Outcome::read_failed;
        }
        if (byte == ',') {
            source.skip();
            return Outcome::ok;
        }
        if (is_line_end(byte)) {
            consume_line_end(source);
            return Outcome::ok;
        }
        source.skip();
        if (after_number && byte == ' ') {
            const int next = source.look();
            if (next == READ_FAILED) {
                return Outcome::read_failed;
            }
            if (next != ' ' && next != ',' && !is_line_end(next)) {
                return Outcome::ok;
            }
        }
    }
}

// &H or &O digits, the ampersand and the letter already read. The value is kept
// as exactly as its one rounding to single precision needs: its first 25 bits
// from the leading 1 (the 24 of the significand and the rounding bit), whether
// any bit after them is set, and its length in bits. Above the largest single
// (24 ones and 104 zeros) is error 6; otherwise it is rounded once, to nearest
// with ties to even.
Outcome read_radix_digits(FieldBytes& source, int radix, float& number)
{
    constexpr int significand_bits = 24;
    constexpr int single_max_bits = 128;
    const int bits_per_digit = radix == 16 ? 4 : 3;
    std::uint32_t head = 0;
    int length = 0;  // stops counting past 128
    bool sticky = false;
    for (;;) {
        const int digit = hex_value(source.look());
        if (digit < 0 || digit >= radix || !source.take()) {
            break;
        }
        for (int bit = bits_per_digit - 1; bit >= 0; --bit) {
            const bool set = (digit >> bit & 1) != 0;
            if (length == 0 && !set) {
                continue;  // a leading zero
            }
            if (length <= significand_bits) {
                head = head << 1 | (set ? 1 : 0);
            } else {
                sticky = sticky || set;
            }
            length = std::min(length + 1, single_max_bits + 1);
        }
    }
    if (length <= significand_bits) {
        number = static_cast<float>(head);
        return Outcome::ok;
    }
    std::uint32_t significand = head >> 1;
    const bool rounding_bit = (head & 1) != 0;
    const bool all_ones = significand == (1u << significand_bits) - 1;
    if (length > single_max_bits || (length == single_max_bits && all_ones && (rounding_bit || sticky))) {
        number = 0;
        return Outcome::overflow;
    }
    if (rounding_bit && (sticky || (significand & 1) != 0)) {
        ++significand;  // 2^24 at most, still exact
    }
    number = std::ldexp(static_cast<float>(significand), length - significand_bits);
    return Outcome::ok;
}

// The decimal digits of a number as 0.digits x 10^exponent, the digits from the
// first one that is not 0 on, for the exact test against the largest single.
struct DecimalValue {
    std::string digits;
    std::int64_t exponent = 0;
};

// True when the value lies above the largest single precision value,
// 340282346638528859811704183484516925440, compared exactly: a value that
// would still round down to it is above it too.
bool above_largest_single(DecimalValue value)
{
    static const std::string largest = "34028234663852885981170418348451692544";  // x 10^39
    constexpr std::int64_t largest_exponent = 39;
    while (!value.digits.empty() && value.digits.back() == '0') {
        value.digits.pop_back();
    }
    if (value.digits.empty()) {
        return false;  // zero
    }
    if (value.exponent != largest_exponent) {
        return value.exponent > largest_exponent;
    }
    // Same exponent: the digits decide; with equal leading digits the longer
    // one (its last digit not 0) is the greater.
    return value.digits.compare(largest) > 0;
}

// Sign, digits, point and digits, exponent: the number's own bytes, in the form
// that strtof reads (a D exponent written as E). strtof rounds correctly to
// nearest, ties to even; it sees only numbers that do not lie above the
// largest single.
Outcome read_decimal(FieldBytes& source, float& number)
{
    // An exponent this large already puts any digits far beyond single precision
    // (or far below its smallest value); counting stops there.
    constexpr std::int64_t exponent_limit = 1'000'000'000;
    std::string text;
    DecimalValue value;
    bool any_digit = false;
    bool after_point = false;
    const auto take_mantissa_digits = [&] {
        for (int digit = source.look(); is_digit(digit) && source.take(); digit = source.look()) {
            any_digit = true;
            if (digit != '0' || !value.digits.empty()) {
                value.digits += static_cast<char>(digit);
                if (!after_point) {
                    ++value.exponent;
                }
            } else if (after_point) {
                --value.exponent;  // a zero between the point and the first digit
            }
            text += static_cast<char>(digit);
        }
    };

    int byte = source.look();
    if ((byte == '+' || byte == '-') && source.take()) {
        text += static_cast<char>(byte);
    }
    take_mantissa_digits();
    if (source.look() == '.' && source.take()) {
        text += '.';
        after_point = true;
        take_mantissa_digits();
    }
    byte = source.look();
    if (any_digit && (byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd') && source.take()) {
        text += 'e';
        byte = source.look();
        bool negative = false;
        if ((byte == '+' || byte == '-') && source.take()) {
            negative = byte == '-';
            text += static_cast<char>(byte);
        }
        std::int64_t exponent = 0;
        for (int digit = source.look(); is_digit(digit) && source.take(); digit = source.look()) {
            exponent = std::min(exponent * 10 + (digit - '0'), exponent_limit);
            text += static_cast<char>(digit);
        }
        value.exponent += negative ? -exponent : exponent;
    }
    if (!any_digit) {
        number = 0;  // a field without digits reads as 0
        return Outcome::ok;
    }
    if (value.digits.size() > MAX_SIGNIFICANT_DIGITS || above_largest_single(value)) {
        number = 0;
        return Outcome::overflow;
    }
    number = std::strtof(text.c_str(), nullptr);
    return Outcome::ok;
}

}  // namespace

Outcome read_text_field(ByteSource& file, std::string& field)
{
    FieldBytes source(file);
    field.clear();
    int byte = source.look();
    while (byte == ' ' || byte == '\t') {
        source.skip();
        byte = source.look();
    }
    if (byte == READ_FAILED) {
        return Outcome::read_failed;
    }
    if (byte == END_OF_FILE) {
        return Outcome::past_end;
    }

    if (byte == '"') {
        source.skip();
        for (byte = source.look(); byte >= 0 && byte != '"'; byte = source.look()) {
            if (!source.take()) {
                return Outcome::ok;  // cut: the rest is left for the next read
            }
            field += static_cast<char>(byte);
        }
        if (byte == READ_FAILED) {
            return Outcome::read_failed;
        }
        if (byte == '"') {
            source.skip();
        }
        return skip_to_field_end(source, false);
    }

    // A plain field. Its blanks and tabs are held apart until a later byte of the
    // field makes them its own; those that the comma, the line end or the end of
    // the file drops keep nothing and count for nothing, however many. Only as
    // many are held as the field has room for; the rest are merely counted.
    std::string blanks;
    std::size_t blank_count = 0;
    for (; byte >= 0 && byte != ',' && !is_line_end(byte); byte = source.look()) {
        if (byte == ' ' || byte == '\t') {
            source.skip();
            if (blanks.size() < source.room()) {
                blanks += static_cast<char>(byte);
            }
            ++blank_count;
            continue;
        }
        source.keep(blank_count);
        field += blanks;
        blanks.clear();
        blank_count = 0;
        // Cut: the byte is left for the next read. Where the blanks before it
        // passed the longest text, those past it are already consumed.
        if (!source.take()) {
            break;
        }
        field += static_cast<char>(byte);
    }
    // A field cut before a byte ends with the blanks that fitted before it.
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) {
        field.pop_back();
    }
    if (byte == READ_FAILED) {
        return Outcome::read_failed;
    }
    if (byte == ',') {
        source.skip();
    } else if (is_line_end(byte)) {
        consume_line_end(source);
    }
    return Outcome::ok;
}

Outcome read_number_field(ByteSource& file, float& number)
{
    FieldBytes source(file);
    number = 0;
    int byte = source.look();
    while (byte == ' ') {
        source.skip();
        byte = source.look();
    }
    if (byte == READ_FAILED) {
        return Outcome::read_failed;
    }
    if (byte == END_OF_FILE) {
        return Outcome::past_end;
    }

    Outcome outcome = Outcome::ok;
    if (byte == '&') {
        // The ampersand and its letter are the number's first bytes, always kept.
        source.take();
        const int letter = source.look();
        if (letter == 'H' || letter == 'h') {
            source.take();
            outcome = read_radix_digits(source, 16, number);
        } else if (letter == 'O' || letter == 'o') {
            source.take();
            outcome = read_radix_digits(source, 8, number);
        }
    } else {
        outcome = read_decimal(source, number);
    }
    if (source.cut()) {
        return outcome;  // the number ends at the longest text, as at a line end
    }
    const Outcome rest = skip_to_field_end(source, true);
    return rest == Outcome::read_failed ? rest : outcome;
}

bool at_end(ByteSource& file)
{
    FieldBytes source(file);
    return source.look() < 0;
}

}  // namespace platform::fields
