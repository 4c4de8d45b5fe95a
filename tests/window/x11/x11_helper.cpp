// Small X requests for the window tests, which xdotool does not make:
//   close WINDOW   asks a window to close as a window manager does, with
//                  WM_DELETE_WINDOW (xdotool windowclose destroys the window
//                  instead, which FreeGLUT never hears of)
#include <X11/Xlib.h>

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "close") != 0) {
        std::fprintf(stderr, "usage: %s close WINDOW\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int result = close_window(display, std::strtoul(argv[2], nullptr, 0));
    XSync(display, False);
    XCloseDisplay(display);
    return result;
}
