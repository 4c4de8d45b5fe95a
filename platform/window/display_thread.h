// The display: the monitor's side of the emulated adapter. A thread of its own
// raises the vertical retrace about 60 times a second and, every second pass,
// builds a picture of screen memory through the palette into one of three
// frames. The window takes the newest finished frame whenever it redraws; the
// newest frame always wins, so neither side ever waits for the other, and the
// game thread is never held up by either.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/display.h"

namespace platform::window {

// Three frames handed round between one writer (the display thread) and one
// reader (the window thread) without a lock: the writer owns one, the reader owns
// one, and the third sits in the middle. A finished frame is swapped into the
// middle; the reader swaps the middle out when it holds a newer frame.
class FrameExchange {
public:
    FrameExchange();

    // The writer's frame, to build into.
    display::Frame& back() { return *frames_[back_]; }
    // Hands the writer's frame over as the newest one.
    void publish();

    // The reader: true when a newer frame was taken; `front()` is then the newest.
    bool take_newest();
    const display::Frame& front() const { return *frames_[front_]; }

private:
    static constexpr int fresh = 4;  // in middle_: the middle frame is newer than the front
    std::unique_ptr<display::Frame> frames_[3];
    int back_ = 0;
    int front_ = 1;
    std::atomic<int> middle_{2};
};

// The pace of the display: a pass at every retrace (display::retrace_hz).
inline constexpr int frames_per_retrace = 2;      // a frame at every second retrace: 30 a second
inline constexpr int blink_half_period_ms = 250;  // blinking text and cursor: 2 Hz

// Blinking text and the line-input cursor show while this is true.
bool blink_phase(std::chrono::steady_clock::duration since_start);

class DisplayThread {
public:
    explicit DisplayThread(FrameExchange& exchange) : exchange_(exchange) {}
    ~DisplayThread() { stop(); }
    DisplayThread(const DisplayThread&) = delete;
    DisplayThread& operator=(const DisplayThread&) = delete;

    void start();
    void stop();

    // Frames built so far (for the benchmark and the tests).
    std::uint64_t frames_built() const { return frames_built_.load(std::memory_order_relaxed); }

private:
    void serve();

    FrameExchange& exchange_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> frames_built_{0};
};

}  // namespace platform::window
