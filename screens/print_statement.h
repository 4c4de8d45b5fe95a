// The print statement of the screens: each item placed by fit_print_item (a new
// line first when it would not fit on the rest of the line), then printed, and
// the line ended with the empty text unless the statement asks for no line end.
#pragma once

#include "platform/platform.h"
#include "platform/text.h"

inline void print_line(const platform::Text& item)
{
    platform::fit_print_item(item);
    platform::print_text(item, false);
    platform::print_text("", true);
}

inline void print_item(const platform::Text& item)
{
    platform::fit_print_item(item);
    platform::print_text(item, false);
}

inline void end_line()
{
    platform::print_text("", true);
}
