// The runtime's errors: the pending error, the event flag, the check between the
// game's steps with its pause and its error report, the subscript check, and the
// boxes that the front end shows the reports in.
//
// An error raised by an operation does not stop the step that raised it: it waits
// as the pending error, every operation does nothing until it has been reported,
// and the report comes at the check after the step. Yes lets the game go on with
// the next step; No ends the program.
#include <atomic>
#include <string>

#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"

namespace platform {

std::atomic<bool> event_flag{false};

namespace {

std::atomic<int> pending_error{0};

std::atomic<runtime::Dialogs*> installed_dialogs{nullptr};

runtime::ErrorReport make_report(int number, int step_line)
{
    runtime::ErrorReport report;
    report.number = number;
    report.step_line = step_line;
    report.message = error_message(number);
    report.caption = "Unhandled Error #";
    report.caption.append(std::to_string(number));
    report.text = "Line:";
    report.text.append(std::to_string(step_line)).append("\n").append(report.message).append("\nContinue?");
    return report;
}

}  // namespace

void raise_error(int number)
{
    if (number < 1) {
        number = ERROR_ILLEGAL_FUNCTION_CALL;
    }
    if (is_critical_error(number)) {
        machine::critical_error(number);
    }
    // A second error before the first has been reported is dropped.
    int none = 0;
    pending_error.compare_exchange_strong(none, number);
    event_flag.store(true);
}

bool error_pending()
{
    return pending_error.load(std::memory_order_relaxed) != 0;
}

void check_events(int step_line)
{
    event_flag.store(false);

    // The Pause key holds the game here; the key press that ends the pause is
    // taken by the keyboard, which drops it.
    machine::stop_if_end_requested();
    while (view::paused()) {
        machine::reached(driver::HoldPoint::paused);
        machine::stop_if_end_requested();
        driver::clock().sleep_ms(10);
        machine::stop_if_end_requested();
    }

    const int number = pending_error.load();
    if (number == 0) {
        return;
    }
    runtime::Dialogs* dialogs = machine::dialogs();
    const bool go_on = dialogs != nullptr && dialogs->ask_to_continue(make_report(number, step_line));
    if (!go_on) {
        runtime::request_end();
        machine::stop_game();
    }
    pending_error.store(0);
    machine::stop_if_end_requested();
}

bool check_test(bool holds, int step_line)
{
    // An error pending here was raised while the test was evaluated (a step that
    // raises one is followed by its report): once the player goes on, the test holds.
    const bool raised = error_pending();
    check_events(step_line);
    return holds || raised;
}

std::int32_t check_subscript(std::int64_t index_from_lower, std::int64_t count)
{
    if (static_cast<std::uint64_t>(index_from_lower) < static_cast<std::uint64_t>(count)) {
        return static_cast<std::int32_t>(index_from_lower);
    }
    raise_error(ERROR_SUBSCRIPT_OUT_OF_RANGE);
    return 0;
}

namespace runtime {

void set_dialogs(Dialogs* dialogs)
{
    installed_dialogs.store(dialogs);
}

}  // namespace runtime

namespace machine {

runtime::Dialogs* dialogs()
{
    return installed_dialogs.load();
}

void reset_errors()
{
    pending_error.store(0);
    event_flag.store(false);
}

}  // namespace machine

}  // namespace platform
