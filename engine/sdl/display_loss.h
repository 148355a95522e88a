#pragma once
// A window's display can go away under the game: the window destroyed or its connection killed
// from outside (`xdotool windowclose`, xkill, a window manager's force quit), or the X server
// ending. X reports those as errors and, by default, ends the process inside whatever SDL call
// met them with its own bare report ("X connection broken", "BadDrawable") and exit code 1.
// The game ends there too (nothing drawn or polled can work any more), but says in its own words
// what happened, with exit code 0: every save is durable the moment it is written, so the
// player's progress is already on disk.
namespace engine::sdl {

/// Once SDL's X11 video driver is up (no-op elsewhere: Wayland, phones, the browser): from now
/// on a lost X connection, or an error that says the game's window or its drawable is gone, logs
/// one line naming the display and ends the process with exit code 0. Any other X error still
/// ends it with exit code 1, as X's own handler does, said through the log.
void endCleanlyWhenTheDisplayGoes();

}  // namespace engine::sdl
