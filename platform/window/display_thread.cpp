#include "platform/window/display_thread.h"

namespace platform::window {

FrameExchange::FrameExchange()
{
    for (auto& frame : frames_) {
        frame = std::make_unique<display::Frame>();
        for (auto& pixel : frame->pixel) {
            pixel = display::rgb(0, 0, 0);  // black: what the monitor shows before the first frame
        }
    }
}

void FrameExchange::publish()
{
    // Release: the reader that takes this frame sees every pixel written into it.
    const int old_middle = middle_.exchange(back_ | fresh, std::memory_order_acq_rel);
    back_ = old_middle & ~fresh;
}

bool FrameExchange::take_newest()
{
    if ((middle_.load(std::memory_order_relaxed) & fresh) == 0) {
        return false;
    }
    const int old_middle = middle_.exchange(front_, std::memory_order_acq_rel);
    front_ = old_middle & ~fresh;
    return true;
}

bool blink_phase(std::chrono::steady_clock::duration since_start)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
    return (ms / blink_half_period_ms) % 2 == 0;
}

void DisplayThread::start()
{
    stopping_.store(false);
    thread_ = std::thread([this] { serve(); });
}

void DisplayThread::stop()
{
    stopping_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DisplayThread::serve()
{
    using clock = std::chrono::steady_clock;
    const auto pass = std::chrono::duration_cast<clock::duration>(std::chrono::seconds(1)) / display::retrace_hz;
    const auto start = clock::now();
    auto next = start;
    bool frame_due = false;
    for (std::uint64_t count = 0; !stopping_.load(std::memory_order_relaxed); ++count) {
        display::raise_vertical_retrace();
        // A frame that falls in a switch of screen mode is built at the next pass.
        frame_due = frame_due || count % frames_per_retrace == 0;
        if (frame_due && display::build_frame(exchange_.back(), blink_phase(clock::now() - start))) {
            exchange_.publish();
            frames_built_.fetch_add(1, std::memory_order_relaxed);
            frame_due = false;
        }
        next += pass;
        const auto now = clock::now();
        if (next < now) {
            next = now;  // after a stall, keep the pace from here rather than race to catch up
        }
        std::this_thread::sleep_until(next);
    }
}

}  // namespace platform::window
