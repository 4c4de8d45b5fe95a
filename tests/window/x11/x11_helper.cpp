// Small X requests for the window tests, which xdotool does not make:
//   close WINDOW   asks a window to close as a window manager does, with
//                  WM_DELETE_WINDOW (xdotool windowclose destroys the window
//                  instead, which FreeGLUT never hears of)
//   map KEYSYM...  puts each keysym that no keycode holds, with its capital, on a
//                  keycode that holds none, for good. (xdotool maps such a
//                  keysym onto a spare keycode for the moment and back again,
//                  and a client that looks the key up late finds the map
//                  already changed.)
//   type WINDOW KEY...
//                  sends each key's press and release to the window, "shift+"
//                  before a key holding Shift, mapping it first as map does
//                  when no keycode holds it. (Typed through the server instead,
//                  a key on a keycode mapped late can reach a client after the
//                  server has switched keyboards and maps that keycode no more.)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int close_window(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    return 0;
}

// The keycode that gives `keysym`; one that holds no symbol is given it (and its
// capital) when none does. 0 when no keycode is free.
KeyCode keycode_for(Display* display, KeySym keysym)
{
    // Held in the first group, plain or with Shift; elsewhere the key would give another symbol.
    if (const KeyCode held = XKeysymToKeycode(display, keysym); held != 0) {
        KeySym lower = NoSymbol;
        KeySym upper = NoSymbol;
        XConvertCase(keysym, &lower, &upper);
        if (XkbKeycodeToKeysym(display, held, 0, 0) == lower) {
            return held;
        }
    }
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int per_keycode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &per_keycode);
    KeyCode free_keycode = 0;
    for (int code = last; code >= first && free_keycode == 0; --code) {
        bool empty = true;
        for (int column = 0; column < per_keycode; ++column) {
            empty = empty && map[(code - first) * per_keycode + column] == NoSymbol;
        }
        if (empty) {
            free_keycode = static_cast<KeyCode>(code);
        }
    }
    XFree(map);
    if (free_keycode != 0) {
        KeySym pair[2];
        XConvertCase(keysym, &pair[0], &pair[1]);
        XChangeKeyboardMapping(display, free_keycode, 2, pair, 1);
        XSync(display, False);
    }
    return free_keycode;
}

int map_keys(Display* display, int count, char** keys)
{
    for (int i = 0; i < count; ++i) {
        const KeySym keysym = XStringToKeysym(keys[i]);
        if (keysym == NoSymbol || keycode_for(display, keysym) == 0) {
            std::fprintf(stderr, "no key for %s\n", keys[i]);
            return 1;
        }
    }
    return 0;
}

// Each key pressed and let go in `window`, sent to it as the server sends key
// events, with Shift held for "shift+KEY"; the keyboard map does not change.
int type_keys(Display* display, Window window, int count, char** keys)
{
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const auto send = [&](int type, KeyCode keycode, unsigned state) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = keycode;
        event.xkey.state = state;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    };
    for (int i = 0; i < count; ++i) {
        std::string name = keys[i];
        const bool shifted = name.rfind("shift+", 0) == 0;
        if (shifted) {
            name.erase(0, 6);
        }
        const KeySym keysym = XStringToKeysym(name.c_str());
        const KeyCode keycode = keysym == NoSymbol ? 0 : keycode_for(display, keysym);
        if (keycode == 0) {
            std::fprintf(stderr, "no key for %s\n", keys[i]);
            return 1;
        }
        const unsigned state = shifted ? ShiftMask : 0;
        if (shifted) {
            send(KeyPress, shift, 0);
        }
        send(KeyPress, keycode, state);
        send(KeyRelease, keycode, state);
        if (shifted) {
            send(KeyRelease, shift, ShiftMask);
        }
        XSync(display, False);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    const bool map = argc >= 3 && std::strcmp(argv[1], "map") == 0;
    const bool type = argc >= 4 && std::strcmp(argv[1], "type") == 0;
    if (!close && !map && !type) {
        std::fprintf(stderr, "usage: %s close WINDOW | map KEYSYM... | type WINDOW KEY...\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int result = close ? close_window(display, std::strtoul(argv[2], nullptr, 0))
                       : map ? map_keys(display, argc - 2, argv + 2)
                             : type_keys(display, std::strtoul(argv[2], nullptr, 0), argc - 3, argv + 3);
    XSync(display, False);
    XCloseDisplay(display);
    return result;
}
