/*
 * Opens the default OpenAL device and makes a context on it current at construction, then releases
 * both in reverse order at destruction.
 */
#include "platform/window/audio.h"

#include <AL/alc.h>

#include <cstdio>

namespace platform::window {

AudioDevice::AudioDevice()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        std::fputs("No audio device could be opened; the program runs without one.\n", stderr);
        return;
    }
    device_ = device;
    // A device without a context is still kept: is_open reports the device alone, and the
    // destructor closes it.
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context != nullptr) {
        alcMakeContextCurrent(context);
        context_ = context;
    }
}

AudioDevice::~AudioDevice()
{
    if (context_ != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_ != nullptr) {
        alcCloseDevice(static_cast<ALCdevice*>(device_));
    }
}

}  // namespace platform::window
