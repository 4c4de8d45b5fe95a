// The error numbers of the machine and the messages that their reports show, as
// the old PC's runtime numbered them. The operations of platform.h raise the
// errors (each says which); raise_error takes the number, and the report at the
// check after the step shows "Unhandled Error #" with the number and its message.
// The critical errors are never reported: their own box ends the program at once.
#pragma once

#include <string_view>

namespace platform {

inline constexpr int ERROR_ILLEGAL_FUNCTION_CALL = 5;
inline constexpr int ERROR_OVERFLOW = 6;
inline constexpr int ERROR_OUT_OF_MEMORY = 7;
inline constexpr int ERROR_SUBSCRIPT_OUT_OF_RANGE = 9;
inline constexpr int ERROR_DIVISION_BY_ZERO = 11;
inline constexpr int ERROR_OUT_OF_STACK_SPACE = 28;
inline constexpr int ERROR_BAD_FILE_NUMBER = 52;
inline constexpr int ERROR_FILE_NOT_FOUND = 53;
inline constexpr int ERROR_BAD_FILE_MODE = 54;
inline constexpr int ERROR_FILE_ALREADY_OPEN = 55;
inline constexpr int ERROR_INPUT_PAST_END = 62;
inline constexpr int ERROR_BAD_FILE_NAME = 64;
inline constexpr int ERROR_DEVICE_UNAVAILABLE = 68;
inline constexpr int ERROR_PERMISSION_DENIED = 70;
inline constexpr int ERROR_PATH_FILE_ACCESS = 75;
inline constexpr int ERROR_PATH_NOT_FOUND = 76;
inline constexpr int ERROR_INVALID_HANDLE = 258;

struct ErrorText {
    int number;
    std::string_view message;
    // The caption of a critical error's box; empty for an error that is reported.
    std::string_view critical_caption = {};
};

inline constexpr ErrorText error_texts[] = {
    {ERROR_ILLEGAL_FUNCTION_CALL, "Illegal function call"},
    {ERROR_OVERFLOW, "Overflow"},
    // The old runtime numbered its boxes of memory run out #1 to #18 by where it
    // ran out; this machine runs out in one place only.
    {ERROR_OUT_OF_MEMORY, "Out of memory", "Critical Error #1"},
    {ERROR_SUBSCRIPT_OUT_OF_RANGE, "Subscript out of range"},
    {ERROR_DIVISION_BY_ZERO, "Division by zero", "Critical Error"},
    {ERROR_OUT_OF_STACK_SPACE, "Out of stack space", "Critical Error"},
    {ERROR_BAD_FILE_NUMBER, "Bad file name or number"},
    {ERROR_FILE_NOT_FOUND, "File not found"},
    {ERROR_BAD_FILE_MODE, "Bad file mode"},
    {ERROR_FILE_ALREADY_OPEN, "File already open"},
    {ERROR_INPUT_PAST_END, "Input past end of file"},
    {ERROR_BAD_FILE_NAME, "Bad file name"},
    {ERROR_DEVICE_UNAVAILABLE, "Device unavailable"},
    {ERROR_PERMISSION_DENIED, "Permission denied"},
    {ERROR_PATH_FILE_ACCESS, "Path/File access error"},
    {ERROR_PATH_NOT_FOUND, "Path not found"},
    {ERROR_INVALID_HANDLE, "Invalid handle"},
};

constexpr bool each_error_has_one_row()
{
    for (const ErrorText& one : error_texts) {
        int rows = 0;
        for (const ErrorText& other : error_texts) {
            rows += other.number == one.number ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return true;
}
static_assert(each_error_has_one_row(), "an error number with two messages");

// The row of that number, or null for a number that has no message.
constexpr const ErrorText* find_error_text(int number)
{
    for (const ErrorText& text : error_texts) {
        if (text.number == number) {
            return &text;
        }
    }
    return nullptr;
}

// What the report of that number says; "Unprintable error" for a number without a message.
constexpr std::string_view error_message(int number)
{
    const ErrorText* text = find_error_text(number);
    return text != nullptr ? text->message : "Unprintable error";
}

constexpr bool is_critical_error(int number)
{
    const ErrorText* text = find_error_text(number);
    return text != nullptr && !text->critical_caption.empty();
}

}  // namespace platform
