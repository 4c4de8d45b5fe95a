// Texts: byte strings of code page 437. Only the 26 plain letters have capitals
// here; the code page's own letters (the Finnish ones too) stay as they are.
#include "platform/errors.h"
#include "platform/platform.h"

namespace platform {

Text upper_case(const Text& text)
{
    Text result = text;
    for (char& byte : result) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<char>(byte - 32);
        }
    }
    return result;
}

Text char_string(int code)
{
    if (code < 0 || code > 255) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return {};
    }
    return Text(1, static_cast<char>(code));
}

bool strings_equal(const Text& a, const Text& b)
{
    return a == b;
}

Text concat_strings(const Text& a, const Text& b)
{
    return a + b;
}

}  // namespace platform
