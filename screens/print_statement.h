// The print statement of the screens: each item placed by fit_print_item (a new
// line first when it would not fit on the rest of the line), then printed, and
// the line ended with the empty text unless the statement asks for no line end.
#pragma once

#include "platform/platform.h"
#include "platform/text.h"

// One item of a statement that asks for no line end.
inline void print_item(const platform::Text& item)
{
    platform::fit_print_item(item);
    platform::print_text(item, false);
}

inline void end_line()
{
    platform::print_text("", true);
}

// A whole statement: its items in order, then the line end.
template <typename... Items>
void print_line(const Items&... items)
{
    (print_item(items), ...);
    end_line();
}
