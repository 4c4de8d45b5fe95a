// The window: FreeGLUT's event loop on the main thread, the picture presented
// through OpenGL, the keyboard served by a thread of its own, the boxes drawn over the
// picture.
#include "platform/window/window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/display.h"
#include "platform/machine_view.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/window/audio.h"
#include "platform/window/box.h"
#include "platform/window/display_thread.h"
#include "platform/window/keyboard.h"
#include "platform/window/presentation.h"

namespace platform::window {

namespace {

constexpr int redraw_hz = 60;

// What the callbacks of FreeGLUT reach: they take no argument of ours.
struct WindowState {
    FrameExchange exchange;
    DisplayThread display{exchange};
    BoxDialogs boxes;
    KeyRouter router{boxes};
    XKeyboard keyboard;
    std::unique_ptr<display::Frame> composed = std::make_unique<display::Frame>();
    GLuint texture = 0;
    bool upload_due = true;
    std::uint64_t box_serial = 0;
    Button mouse_down_on = Button::none;
    bool window_closed = false;
    std::chrono::steady_clock::time_point next_tick;
};
WindowState* state = nullptr;

// Why the keyboard cannot be served, when it cannot.
std::string keyboard_fault;

// In place of the game when the keyboard cannot be served: a game that no key
// reaches would stand at its menu for ever, so the player is told in the critical
// box, and the program ends after OK (a click, or closing the window, as no key works).
void report_keyboard_fault()
{
    state->boxes.show_critical("Critical Error", keyboard_fault);
    end_program();
}

Placement placement_now()
{
    return place_picture(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

void upload_picture()
{
    const display::Frame* picture = &state->exchange.front();
    if (const auto box = state->boxes.shown()) {
        *state->composed = *picture;
        draw_box(*state->composed, *box);
        picture = state->composed.get();
    }
    glBindTexture(GL_TEXTURE_2D, state->texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, display::frame_width, display::frame_height, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture->pixel);
}

void draw()
{
    if (state->upload_due) {
        upload_picture();
        state->upload_due = false;
    }
    const int window_width = glutGet(GLUT_WINDOW_WIDTH);
    const int window_height = glutGet(GLUT_WINDOW_HEIGHT);
    const Placement place = place_picture(window_width, window_height);
    glViewport(0, 0, window_width, window_height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // OpenGL counts rows from the bottom of the window.
    glViewport(place.x, window_height - place.y - place.height, place.width, place.height);
    glBindTexture(GL_TEXTURE_2D, state->texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glEnd();
    glutSwapBuffers();
}

void arm_tick();

void tick(int)
{
    if (state->window_closed) {
        return;  // the window is gone: FreeGLUT leaves its loop, and nothing more is drawn
    }
    // Ctrl+Break, end_program or No at a report: the window goes at once, and the
    // end of run waits for the game thread no longer than a game thread that
    // can be stopped takes.
    if (runtime::game_stopped() || view::end_requested()) {
        glutLeaveMainLoop();
        return;
    }
    if (state->exchange.take_newest()) {
        state->upload_due = true;
    }
    const std::uint64_t serial = state->boxes.serial();
    if (serial != state->box_serial) {
        state->box_serial = serial;
        state->upload_due = true;
    }
    glutPostRedisplay();
    arm_tick();
}

void arm_tick()
{
    // Timers of FreeGLUT count whole milliseconds; keep the pace of 60 a second on average.
    using namespace std::chrono;
    const auto now = steady_clock::now();
    state->next_tick += duration_cast<steady_clock::duration>(seconds(1)) / redraw_hz;
    if (state->next_tick < now) {
        state->next_tick = now;
    }
    const auto wait_ms = duration_cast<milliseconds>(state->next_tick - now).count();
    glutTimerFunc(static_cast<unsigned>(wait_ms), tick, 0);
}

void mouse(int button, int button_state, int x, int y)
{
    if (button != GLUT_LEFT_BUTTON) {
        return;
    }
    const auto box = state->boxes.shown();
    if (!box) {
        state->mouse_down_on = Button::none;
        return;
    }
    const auto [picture_x, picture_y] = picture_point(placement_now(), x, y);
    const Button under = button_at(*box, picture_x, picture_y);
    // A button answers when it is let go over the button that was pressed, as
    // the buttons of a message box do.
    if (button_state == GLUT_DOWN) {
        state->mouse_down_on = under;
    } else {
        if (under != Button::none && under == state->mouse_down_on) {
            state->boxes.press(under);
        }
        state->mouse_down_on = Button::none;
    }
}

void window_closed()
{
    state->window_closed = true;
    runtime::request_end();
    state->boxes.close();
}

// The end of the program, run once whoever comes first: the window's own end
// after FreeGLUT's loop, or a connection to the X server that is lost. A second
// caller waits until the first has run it.
std::once_flag finished;
int finish_exit_code = 0;

void finish_once()
{
    std::call_once(finished, [] {
        runtime::request_end();
        state->boxes.close();
        finish_exit_code = runtime::finish();
    });
}

// The X server has gone (the player logged out, a remote display was lost): Xlib
// calls this on the thread that finds the connection broken, the main thread in
// FreeGLUT's loop or the keyboard thread on its own connection, perhaps both at
// once. Xlib would end the process through exit() when this returns, its static
// destructors meeting the threads still running, so the program ends here as at
// a closed window, and the process with the end's exit code.
int display_lost(Display*)
{
    finish_once();
    std::fflush(nullptr);
    std::_Exit(finish_exit_code);
}

void create_texture()
{
    glGenTextures(1, &state->texture);
    glBindTexture(GL_TEXTURE_2D, state->texture);
    // Nearest texels, no mipmaps: every pixel of the picture lands unchanged on
    // whole screen pixels, as the monitor showed it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, display::frame_width, display::frame_height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, state->exchange.front().pixel);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DITHER);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace

int run(int argc, char** argv, void (*routine)())
{
    runtime::power_on();
    runtime::enter_program_folder();
    runtime::set_command_line(argc, argv);  // it leaves out the program's name
    const AudioDevice audio;

    // FreeGLUT sees no argument of the game's command line, only the program's
    // name, which it puts in its messages (a neutral one when none was given).
    int glut_argc = 1;
    char no_name[] = "program";
    char* glut_argv[] = {argc > 0 ? argv[0] : no_name, nullptr};
    glutInit(&glut_argc, glut_argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(display::frame_width, display::frame_height);
    glutCreateWindow("Untitled");
    if (const GLenum result = glewInit(); result != GLEW_OK) {
        std::fprintf(stderr, "The OpenGL entry points could not be found: %s\n",
                     reinterpret_cast<const char*>(glewGetErrorString(result)));
    }

    auto window_state = std::make_unique<WindowState>();
    state = window_state.get();
    // From here on a lost X server ends the program through display_lost. A
    // write to a server that has just gone raises SIGPIPE on the thread that
    // writes, which would end the program before Xlib finds the connection
    // broken: the threads that talk to the server (this one, and the keyboard's,
    // which it starts) hold the signal back, and the write fails instead. The
    // game thread starts with the signal as the program came with it, for its
    // pipes and the programs that it starts.
    XSetIOErrorHandler(display_lost);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t as_it_came;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &as_it_came);
    create_texture();
    glutDisplayFunc(draw);
    glutMouseFunc(mouse);
    glutCloseFunc(window_closed);
    keyboard_fault.clear();
    if (std::string why; !state->keyboard.open(static_cast<unsigned long>(glXGetCurrentDrawable()))) {
        keyboard_fault = "The keyboard could not be reached through the X server.";
    } else if (!state->keyboard.start(state->router, why)) {
        keyboard_fault = "The keyboard could not be served: " + why + ".";
    }
    if (!keyboard_fault.empty()) {
        std::fprintf(stderr, "%s\n", keyboard_fault.c_str());
    }

    runtime::set_dialogs(&state->boxes);
    state->display.start();
    pthread_sigmask(SIG_SETMASK, &as_it_came, nullptr);
    runtime::start_game(keyboard_fault.empty() ? routine : report_keyboard_fault);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    state->next_tick = std::chrono::steady_clock::now();
    arm_tick();
    glutMainLoop();

    // The window is closed, or the game has stopped on its own.
    finish_once();
    const int exit_code = finish_exit_code;
    state->keyboard.stop();
    state->display.stop();
    runtime::set_dialogs(nullptr);
    state = nullptr;
    return exit_code;
}

}  // namespace platform::window
