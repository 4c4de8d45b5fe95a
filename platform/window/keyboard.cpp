#include "platform/window/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/runtime.h"

namespace platform::window {

void KeyRouter::press(unsigned linux_code, char32_t character, Modifiers held, bool is_break)
{
    // The Pause key sends its whole sequence at the press and nothing at the
    // release; it makes no entry in either queue. With Ctrl it is Break.
    if (is_break || (linux_code == LINUX_PAUSE && held.ctrl)) {
        runtime::request_end();
        boxes_.close();
        return;
    }
    if (linux_code == LINUX_PAUSE) {
        runtime::pause_key();
        return;
    }
    std::uint8_t make_code = make_code_of(linux_code);
    if (make_code == 0) {
        // A keycode that no keyboard has, which the server gave a character for
        // the moment (input tools type so): the key that types the character.
        make_code = make_code_of_character(character);
        if (make_code == 0) {
            return;
        }
        remapped_[linux_code & 255] = make_code;
    }
    const Text entry = key_entry(make_code, linux_code, character, held);
    if (const auto box = boxes_.shown()) {
        // A box that is up takes the keyboard; the game never sees these presses.
        boxes_.press(button_of_key(*box, entry));
        return;
    }
    down_[make_code] = true;
    runtime::key_down(make_code, entry);
}

void KeyRouter::release(unsigned linux_code)
{
    if (linux_code == LINUX_PAUSE) {
        return;
    }
    std::uint8_t make_code = make_code_of(linux_code);
    if (make_code == 0) {
        make_code = remapped_[linux_code & 255];
        if (make_code == 0) {
            return;
        }
    }
    down_[make_code] = false;
    runtime::key_up(make_code);
}

void KeyRouter::release_all()
{
    for (int code = 1; code < 256; ++code) {
        if (down_[code]) {
            down_[code] = false;
            runtime::key_up(static_cast<std::uint8_t>(code));
        }
    }
}

namespace {

// The character of a keysym as Xlib worked it out with Shift, the locks and AltGr;
// 0 for a key without one.
char32_t character_of(KeySym keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return static_cast<char32_t>(keysym);  // Latin-1 keysyms are their code points
    }
    if ((keysym & 0xFF000000u) == 0x01000000u) {
        return static_cast<char32_t>(keysym & 0x00FFFFFFu);
    }
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<char32_t>(U'0' + (keysym - XK_KP_0));
    }
    switch (keysym) {
    case XK_BackSpace: return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 9;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    case XK_KP_Space: return U' ';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Add: return U'+';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Decimal: return U'.';
    case XK_KP_Divide: return U'/';
    case XK_KP_Equal: return U'=';
    default: return 0;
    }
}

}  // namespace

XKeyboard::~XKeyboard()
{
    stop();
    if (display_ != nullptr) {
        XCloseDisplay(static_cast<Display*>(display_));
    }
}

bool XKeyboard::open(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    display_ = display;
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask);
    // A held key then repeats as presses alone, as the old keyboard's typematic did.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    // Xlib fetches the server's key map at the first lookup; fetched at the first
    // key, it can miss the keys that the map changes before that key brought (an
    // input tool's keys among them), and the key would be lost. Fetched now, it
    // is kept up to date from here on by the map changes (MappingNotify below).
    XKeysymToKeycode(display, XK_space);
    XFlush(display);
    return true;
}

bool XKeyboard::start(KeyRouter& router, std::string& why)
{
    if (display_ == nullptr) {
        why = "no connection to the X server";
        return false;
    }
    // Close-on-exec: a restarted game would inherit the pipe and hand it on in turn.
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    try {
        thread_ = std::thread([this, &router] { serve(router); });
    } catch (const std::system_error& error) {
        why = error.code().message();
        return false;
    }
    return true;
}

void XKeyboard::stop()
{
    if (thread_.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const auto written = write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int& fd : wake_) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

void XKeyboard::serve(KeyRouter& router)
{
    auto* display = static_cast<Display*>(display_);
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        serve_waiting(router);
        watched[0].revents = watched[1].revents = 0;
        if (poll(watched, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            return;
        }
        if ((watched[0].revents & (POLLERR | POLLHUP)) != 0) {
            return;  // the server has gone
        }
    }
}

void XKeyboard::serve_waiting(KeyRouter& router)
{
    auto* display = static_cast<Display*>(display_);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case KeyPress: {
            char bytes[8];
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, bytes, sizeof bytes, &keysym, nullptr);
            const unsigned state = event.xkey.state;
            const Modifiers held{(state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0};
            router.press(event.xkey.keycode - 8, character_of(keysym), held, keysym == XK_Break);
            break;
        }
        case KeyRelease: router.release(event.xkey.keycode - 8); break;
        case FocusOut: router.release_all(); break;
        case MappingNotify:
            // The server's key map changed (another layout, or a key that an
            // input tool has mapped): the keys are looked up in the new one.
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        default: break;
        }
    }
}

}  // namespace platform::window
