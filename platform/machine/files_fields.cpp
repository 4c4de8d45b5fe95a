// The field readers of sequential text files.
#include "platform/machine/files_fields.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace platform::fields {

namespace {

constexpr int CTRL_Z = 26;
constexpr int CR = 13;
constexpr int LF = 10;
constexpr int MAX_SIGNIFICANT_DIGITS = 256;

// The byte at the position, with byte 26 read as the end of the file.
int look(ByteSource& source)
{
    const int byte = source.peek();
    return byte == CTRL_Z ? END_OF_FILE : byte;
}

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
void consume_line_end(ByteSource& source)
{
    const int first = look(source);
    source.advance();
    const int second = look(source);
    if ((first == CR && second == LF) || (first == LF && second == CR)) {
        source.advance();
    }
}

// The rest of a field, up to and including the next comma or line end. After a
// number (`after_number`) a blank followed by anything but a blank, a comma or
// a line end ends the field before that byte; after a quoted text it does not.
Outcome skip_to_field_end(ByteSource& source, bool after_number)
{
    for (;;) {
        const int byte = look(source);
        if (byte == END_OF_FILE) {
            return Outcome::ok;
        }
        if (byte == READ_FAILED) {
            return Outcome::read_failed;
        }
        if (byte == ',') {
            source.advance();
            return Outcome::ok;
        }
        if (is_line_end(byte)) {
            consume_line_end(source);
            return Outcome::ok;
        }
        source.advance();
        if (after_number && byte == ' ') {
            const int next = look(source);
            if (next == READ_FAILED) {
                return Outcome::read_failed;
            }
            if (next != ' ' && next != ',' && !is_line_end(next)) {
                return Outcome::ok;
            }
        }
    }
}

// &H or &O digits, the ampersand and the letter already read.
Outcome read_radix_digits(ByteSource& source, int radix, float& number)
{
    double value = 0;
    bool too_large = false;
    for (;;) {
        const int digit = hex_value(look(source));
        if (digit < 0 || digit >= radix) {
            break;
        }
        source.advance();
        value = value * radix + digit;
        if (value > FLT_MAX) {
            too_large = true;
        }
    }
    number = too_large ? 0 : static_cast<float>(value);
    return too_large ? Outcome::overflow : Outcome::ok;
}

// Sign, digits, point and digits, exponent: the number's own bytes, in the form
// that strtof reads (a D exponent written as E).
Outcome read_decimal(ByteSource& source, float& number)
{
    std::string text;
    int significant_digits = 0;
    bool any_digit = false;
    const auto take_digits = [&](bool in_mantissa) {
        while (is_digit(look(source))) {
            const int digit = look(source);
            if (in_mantissa) {
                any_digit = true;
                if (digit != '0' || significant_digits > 0) {
                    ++significant_digits;
                }
            }
            text += static_cast<char>(digit);
            source.advance();
        }
    };

    int byte = look(source);
    if (byte == '+' || byte == '-') {
        text += static_cast<char>(byte);
        source.advance();
    }
    take_digits(true);
    if (look(source) == '.') {
        text += '.';
        source.advance();
        take_digits(true);
    }
    byte = look(source);
    if (any_digit && (byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd')) {
        text += 'e';
        source.advance();
        byte = look(source);
        if (byte == '+' || byte == '-') {
            text += static_cast<char>(byte);
            source.advance();
        }
        take_digits(false);
    }
    if (!any_digit) {
        number = 0;  // a field without digits reads as 0
        return Outcome::ok;
    }
    if (significant_digits > MAX_SIGNIFICANT_DIGITS) {
        number = 0;
        return Outcome::overflow;
    }
    errno = 0;
    const float value = std::strtof(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) {
        number = 0;
        return Outcome::overflow;
    }
    number = value;
    return Outcome::ok;
}

}  // namespace

Outcome read_text_field(ByteSource& source, std::string& field)
{
    field.clear();
    int byte = look(source);
    while (byte == ' ' || byte == '\t') {
        source.advance();
        byte = look(source);
    }
    if (byte == READ_FAILED) {
        return Outcome::read_failed;
    }
    if (byte == END_OF_FILE) {
        return Outcome::past_end;
    }

    if (byte == '"') {
        source.advance();
        for (byte = look(source); byte >= 0 && byte != '"'; byte = look(source)) {
            field += static_cast<char>(byte);
            source.advance();
        }
        if (byte == READ_FAILED) {
            return Outcome::read_failed;
        }
        if (byte == '"') {
            source.advance();
        }
        return skip_to_field_end(source, false);
    }

    for (; byte >= 0 && byte != ',' && !is_line_end(byte); byte = look(source)) {
        field += static_cast<char>(byte);
        source.advance();
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) {
        field.pop_back();
    }
    if (byte == READ_FAILED) {
        return Outcome::read_failed;
    }
    if (byte == ',') {
        source.advance();
    } else if (is_line_end(byte)) {
        consume_line_end(source);
    }
    return Outcome::ok;
}

Outcome read_number_field(ByteSource& source, float& number)
{
    number = 0;
    int byte = look(source);
    while (byte == ' ') {
        source.advance();
        byte = look(source);
    }
    if (byte == READ_FAILED) {
        return Outcome::read_failed;
    }
    if (byte == END_OF_FILE) {
        return Outcome::past_end;
    }

    Outcome outcome = Outcome::ok;
    if (byte == '&') {
        source.advance();
        const int letter = look(source);
        if (letter == 'H' || letter == 'h') {
            source.advance();
            outcome = read_radix_digits(source, 16, number);
        } else if (letter == 'O' || letter == 'o') {
            source.advance();
            outcome = read_radix_digits(source, 8, number);
        }
    } else {
        outcome = read_decimal(source, number);
    }
    const Outcome rest = skip_to_field_end(source, true);
    return rest == Outcome::read_failed ? rest : outcome;
}

bool at_end(ByteSource& source)
{
    return look(source) < 0;
}

}  // namespace platform::fields
