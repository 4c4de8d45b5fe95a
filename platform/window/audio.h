// The audio device: opened at start-up and closed at the end, as the old runtime
// did; the game plays no sound.
#pragma once

namespace platform::window {

class AudioDevice {
public:
    // Opens the default device; when none can be opened the program runs without
    // one and says so once on standard error.
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool is_open() const { return device_ != nullptr; }

private:
    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
};

}  // namespace platform::window
