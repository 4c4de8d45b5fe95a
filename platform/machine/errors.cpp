// The runtime's errors: the pending error, the event flag and the subscript check.
// (A first cut: the report and the game thread's checks are still to come.)
#include <atomic>
#include <mutex>

#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

std::atomic<bool> event_flag{false};

namespace {
std::atomic<int> pending_error{0};
}

void raise_error(int number)
{
    if (number < 1) {
        number = 5;
    }
    int none = 0;
    pending_error.compare_exchange_strong(none, number);
    event_flag.store(true);
}

bool error_pending()
{
    return pending_error.load(std::memory_order_relaxed) != 0;
}

void check_events(int /*step_line*/)
{
    event_flag.store(false);
}

bool check_test(bool holds, int step_line)
{
    const bool raised = error_pending();
    check_events(step_line);
    return holds || raised;
}

std::int32_t check_subscript(std::int64_t index_from_lower, std::int64_t count)
{
    if (static_cast<std::uint64_t>(index_from_lower) < static_cast<std::uint64_t>(count)) {
        return static_cast<std::int32_t>(index_from_lower);
    }
    raise_error(9);
    return 0;
}

}  // namespace platform
