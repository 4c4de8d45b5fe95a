// The arrows of a frame-by-frame script of play: which arrow the scan-code port
// gives in each frame's keyboard reading, for the car at the left wall and the
// search that found its script (tests/tools/left_wall_search.cpp).
#pragma once

#include "platform/headless/headless.h"

namespace frame_session {

// The left, the right or the up arrow ('L', 'R', 'U'), or no arrow ('.'), for
// a number of frames.
struct Arrows {
    char arrow;
    int frames;
};

// Types one frame's arrow. Called while the game is held before the frame's
// keyboard reading; the game reads the one byte queued here in that frame, and
// the port goes on giving it while no other byte comes.
class ArrowKeys {
public:
    using Key = platform::headless::Key;

    explicit ArrowKeys(platform::headless::Session& session) : session_(session) {}

    void set(char arrow)
    {
        const Key wanted = arrow == 'L' ? Key::left : arrow == 'R' ? Key::right : arrow == 'U' ? Key::up : Key::down;
        if (arrow == '.') {
            if (held_ == Key::left || held_ == Key::right) {
                session_.release(held_);
                held_ = Key::down;
            }
            return;
        }
        if (wanted != held_ || arrow == 'U') {
            session_.press(wanted);  // a key still held gives its break code later, when it is released
            held_ = wanted;
        }
    }

private:
    platform::headless::Session& session_;
    Key held_ = Key::down;  // the down arrow stands for none
};

}  // namespace frame_session
