#include "engine/sdl/display_loss.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/log.h"

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__) && \
    __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#define IRONWAKE_X11_DISPLAY_LOSS 1
#endif

namespace engine::sdl {

#ifdef IRONWAKE_X11_DISPLAY_LOSS

namespace {

using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetErrorHandler = XErrorHandler (*)(XErrorHandler);

// `what` happened to the display SDL opened, named by "%s".
[[noreturn]] void end(const char* what) {
  const char* display = std::getenv("DISPLAY");
  std::string said = what;
  said.replace(said.find("%s"), 2, display ? display : "");
  log(LogLevel::warning, said + "; the progress is saved: ending");
  std::_Exit(0);
}

// Xlib ends the process if this returns, and the connection cannot be used again.
[[noreturn]] int onConnectionLost(Display*) {
  end("the display %s went away (the window's connection was killed from outside, or the X "
      "server ended)");
}

// Any other error ends the game as Xlib's own handler would (exit code 1), said through the log.
int onError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable)
    end("the game's window on the display %s was destroyed from outside");
  char text[256] = "";
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  using GetErrorText = int (*)(Display*, int, char*, int);
  if (auto describe = x11 ? reinterpret_cast<GetErrorText>(dlsym(x11, "XGetErrorText")) : nullptr)
    describe(display, error->error_code, text, sizeof text);
  log(LogLevel::error, std::string("X error: ") + text + " (request " +
                           std::to_string(error->request_code) + "." +
                           std::to_string(error->minor_code) + ")");
  std::exit(1);
}

}  // namespace

void endCleanlyWhenTheDisplayGoes() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  // SDL has loaded the X library already; reach the same copy, without linking against it.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  const auto setIo = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
  const auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
  if (setIo) setIo(&onConnectionLost);
  if (set) set(&onError);
  dlclose(x11);  // SDL's own reference keeps the library loaded
}

#else

void endCleanlyWhenTheDisplayGoes() {}

#endif

}  // namespace engine::sdl
