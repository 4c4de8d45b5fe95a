// The window front end: a FreeGLUT window on the desktop that shows the emulated
// screen, feeds the keyboard to the runtime and draws the error boxes.
#pragma once

namespace platform::window {

// Makes the program's folder the current folder, opens the audio device and the
// window (titled "Untitled"), runs `routine` on the game thread and serves the
// window until the program ends. Gives the process's exit code.
int run(int argc, char** argv, void (*routine)());

}  // namespace platform::window
