// A read without end, watched from beside the game thread: once the process has
// read a given number of bytes more than at the start of the watch, the memory
// that it holds is noted and the end is requested, as closing the window does.
// Both figures are the kernel's own (/proc/self/io, /proc/self/status), so the
// reader is watched without being touched.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "platform/headless/headless.h"

namespace test_support {

// The figure after `key` in a /proc file of lines "key value", or -1.
inline std::int64_t proc_figure(const char* path, const std::string& key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stoll(line.substr(key.size()));
        }
    }
    return -1;
}

// The bytes that the process has read by its calls of read so far.
inline std::int64_t bytes_read_by_process()
{
    return proc_figure("/proc/self/io", "rchar:");
}

// The memory that the process holds, in bytes.
inline std::int64_t resident_bytes()
{
    const std::int64_t kilobytes = proc_figure("/proc/self/status", "VmRSS:");
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

class EndOnceRead {
public:
    // Starts the watch; the end is requested once `bytes` more have been read, or
    // at `deadline` (a read that does not go on must not hold the test).
    EndOnceRead(platform::headless::Session& session, std::int64_t bytes,
                std::chrono::seconds deadline = std::chrono::seconds(100))
        : start_read_(bytes_read_by_process()), start_memory_(resident_bytes())
    {
        watcher_ = std::jthread([this, &session, bytes, deadline](std::stop_token stop) {
            const auto limit = std::chrono::steady_clock::now() + deadline;
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < limit) {
                if (bytes_read_by_process() - start_read_ >= bytes) {
                    memory_growth_ = resident_bytes() - start_memory_;
                    reached_ = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (!stop.stop_requested()) {
                session.request_end();
            }
        });
    }
    EndOnceRead(const EndOnceRead&) = delete;
    EndOnceRead& operator=(const EndOnceRead&) = delete;

    // Ends the watch, without a request to end if none was made yet.
    void finish()
    {
        watcher_.request_stop();
        if (watcher_.joinable()) {
            watcher_.join();
        }
    }
    // Whether the read went on that far before the deadline, and how much more
    // memory the process held by then. Read after finish().
    bool reached() const { return reached_; }
    std::int64_t memory_growth() const { return memory_growth_; }
    bool figures_readable() const { return start_read_ >= 0 && start_memory_ >= 0; }

private:
    const std::int64_t start_read_;
    const std::int64_t start_memory_;
    bool reached_ = false;
    std::int64_t memory_growth_ = 0;
    std::jthread watcher_;
};

}  // namespace test_support
