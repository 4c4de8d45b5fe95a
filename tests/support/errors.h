// Taking the error that waits for its report, as the check after a step takes it.
#pragma once

#include <cstddef>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace test_support {

// The number of the error that waits for its report (0 when none). The report
// goes to the session's boxes, which keep it and answer it (Yes unless the test
// said otherwise).
inline int take_error(platform::headless::Session& session)
{
    const std::size_t before = session.reports().size();
    platform::check_events(0);
    return session.reports().size() == before ? 0 : session.reports().back().number;
}

// The same on the bare machine, with no session and so no boxes: boxes of its
// own answer the report Yes for the time of the check.
inline int take_error()
{
    struct AnswerYes : platform::runtime::Dialogs {
        int number = 0;
        bool ask_to_continue(const platform::runtime::ErrorReport& report) override
        {
            number = report.number;
            return true;
        }
        void show_critical(const platform::Text&, const platform::Text&) override {}
    } dialogs;
    platform::runtime::set_dialogs(&dialogs);
    platform::check_events(0);
    platform::runtime::set_dialogs(nullptr);
    return dialogs.number;
}

}  // namespace test_support
