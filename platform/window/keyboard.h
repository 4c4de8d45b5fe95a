// The keyboard: key presses and releases of the window, delivered to the runtime
// as the old keyboard delivered them (make code, key-queue entry, break code),
// the Pause key and Ctrl+Break, and the keys that answer a box while one is up.
//
// FreeGLUT drops Pause, Caps Lock and Scroll Lock, reports auto-repeat as
// release-and-press pairs and works out a key's character again at its release,
// so the keys come from a connection of our own to the X server, which sees
// every key of the window with its keycode.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "platform/window/box.h"
#include "platform/window/key_map.h"

namespace platform::window {

// From key events to the runtime's keyboard and the box.
class KeyRouter {
public:
    explicit KeyRouter(BoxDialogs& boxes) : boxes_(boxes) {}

    // A press or an auto-repeat of the key with this Linux input code; `character`
    // as key_entry takes it; `is_break` for the Break key (Ctrl+Pause).
    void press(unsigned linux_code, char32_t character, Modifiers held, bool is_break);
    void release(unsigned linux_code);
    // The window lost the keyboard: the keys held down go up, as their releases
    // will not reach this window.
    void release_all();

private:
    BoxDialogs& boxes_;
    bool down_[256] = {};
    std::uint8_t remapped_[256] = {};  // make codes given to keycodes that no keyboard has
};

// The X server's side: a connection of its own that selects the key events of the
// window and turns repeats into presses without releases, served by a thread of
// its own, so that a key reaches the queues the moment the server sends it.
class XKeyboard {
public:
    XKeyboard() = default;
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // The window's X id; false when the X server cannot be reached.
    bool open(unsigned long window);
    // Hands every key event to the router until stopped. False when the thread
    // cannot be made to serve it (no connection, no wake pipe, no thread), and
    // `why` then says what failed.
    bool start(KeyRouter& router, std::string& why);
    void stop();

private:
    void serve(KeyRouter& router);
    // Hands the router every event that the server has sent so far.
    void serve_waiting(KeyRouter& router);

    void* display_ = nullptr;  // the Display of Xlib, kept out of this header
    int wake_[2] = {-1, -1};   // a pipe that wakes the thread to stop; a started program never sees it
    std::thread thread_;
};

}  // namespace platform::window
