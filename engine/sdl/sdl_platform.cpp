// The SDL backend. Sections: opening and closing · input events · drawing · services.
#include "engine/sdl/sdl_platform.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/language.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sdl/display_loss.h"

namespace engine {

namespace {

// Without a graphics device (no DRM node: a virtual machine, a container, a virtual X display)
// OpenGL is Mesa's software rasteriser, whose shader compiler costs a tenth of a second and some
// eighty megabytes to start; SDL's own software renderer draws the same frames without it. A
// renderer named in SDL_RENDER_DRIVER is left to SDL.
bool drawOnTheCpu() {
#if defined(__linux__) && !defined(__ANDROID__)
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return false;
  std::error_code ignored;
  return !std::filesystem::exists("/dev/dri", ignored);
#else
  return false;
#endif
}

// The game reads no typed text, so libX11's input method needs no compose table; parsing the
// locale's (thousands of lines) is the largest part of opening an X display, some 8 ms before the
// first frame. An empty one stands in while SDL opens the display; a player's own is kept, and
// the setting is taken back at once, so that a browser opened later has the player's.
class WithoutComposeTable {
 public:
  WithoutComposeTable() {
#if defined(__linux__) && !defined(__ANDROID__)
    set_ = !std::getenv(kVariable) && ::setenv(kVariable, "/dev/null", 0) == 0;
#endif
  }
  ~WithoutComposeTable() {
    if (set_) ::unsetenv(kVariable);
  }
  WithoutComposeTable(const WithoutComposeTable&) = delete;
  WithoutComposeTable& operator=(const WithoutComposeTable&) = delete;

 private:
  static constexpr const char* kVariable = "XCOMPOSEFILE";
  bool set_ = false;
};

}  // namespace

// --- Opening and closing -------------------------------------------------------------------------

SdlPlatform::SdlPlatform(const SdlPlatformOptions& options, std::ostream& diagnostics)
    : options_(options), diagnostics_(diagnostics) {}

std::unique_ptr<SdlPlatform> SdlPlatform::create(const SdlPlatformOptions& options,
                                                 std::ostream& diagnostics) {
  std::unique_ptr<SdlPlatform> platform(new SdlPlatform(options, diagnostics));
  if (!platform->open()) return nullptr;
  return platform;
}

bool SdlPlatform::open() {
  if (options_.width <= 0 || options_.height <= 0) {
    diagnostics_ << "cannot open a " << options_.width << "x" << options_.height << " screen\n";
    return false;
  }
  // The display may sleep until the game asks otherwise (setKeepScreenOn); phones stay landscape.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  // Android's back button comes as a key instead of ending the activity.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  const Uint32 wanted = options_.offscreen ? SDL_INIT_EVENTS : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (const WithoutComposeTable quickerDisplay; SDL_InitSubSystem(wanted) != 0) {
    diagnostics_ << "no display: " << SDL_GetError() << "\n";
    return false;
  }
  subsystems_ = wanted;
  // Without a display SDL falls back to drivers that show nothing: a window there would play
  // unseen for ever.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      !options_.offscreen && driver &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    diagnostics_ << "no display: only SDL's " << driver << " video driver, which shows nothing\n";
    return false;
  }
  ttfOpened_ = TTF_Init() == 0;
  if (!ttfOpened_) diagnostics_ << "no text: " << TTF_GetError() << "\n";

  if (options_.offscreen) {
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32,
                                                  SDL_PIXELFORMAT_ARGB8888));
    if (surface_) renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
  } else {
#ifdef __EMSCRIPTEN__
    // SDL's 2D renderer tests no depth, and WebGL clears a depth buffer with every frame it
    // shows (a frame's worth of pixels for a CPU rasteriser): the canvas gets none.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
    window_.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, options_.width, options_.height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) {
      diagnostics_ << "no window: " << SDL_GetError() << "\n";
      return false;
    }
    sdl::endCleanlyWhenTheDisplayGoes();
    if (drawOnTheCpu()) {
      // The window's own pixels, not a GL texture standing for them.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
      renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                         SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE |
                                             (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0)));
    }
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!renderer_) {
    diagnostics_ << "no renderer: " << SDL_GetError() << "\n";
    return false;
  }
  drawsOnOwnSurface_ = sdl::isSoftware(renderer_.get());
  SDL_RendererInfo info;
  vsync_ = window_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC);
  frameRenderer_ = std::make_unique<sdl::FrameRenderer>(
      renderer_.get(), diagnostics_, options_.rasteriseAside.value_or(!options_.offscreen));

  if (!options_.language.empty()) {
    language_ = options_.language;
  } else {
    std::string locale;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
      if (locales[0].language)
        locale = std::string(locales[0].language) +
                 (locales[0].country ? std::string("_") + locales[0].country : "");
      SDL_free(locales);
    }
    language_ = languageFromLocale(locale);
  }
  return true;
}

SdlPlatform::~SdlPlatform() {
  // Everything made through SDL goes before the subsystems that made it.
  controllers_.clear();
  frameRenderer_.reset();
  frame_.reset();
  renderer_.reset();
  surface_.reset();
  window_.reset();
  if (ttfOpened_) TTF_Quit();
  if (subsystems_) SDL_QuitSubSystem(subsystems_);
}

// --- Input events --------------------------------------------------------------------------------

void SdlPlatform::pollInput(Runtime& runtime) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(runtime, event);
}

void SdlPlatform::waitUntil(std::chrono::steady_clock::time_point until) {
  using std::chrono::steady_clock;
  const auto quitAsked = [] {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_APP_TERMINATING) > 0;
  };
  const auto anyQueued = [] {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  };
  while (!quitAsked()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - steady_clock::now()).count();
    if (left <= 0) {
      std::this_thread::sleep_until(until);  // what is left of the last millisecond
      return;
    }
    // SDL sleeps on the display's connection until an event comes; with one already queued (a
    // key, a tap) it would not sleep at all, so a millisecond's nap stands in between looks.
    if (anyQueued()) {
      SDL_Delay(1);
      SDL_PumpEvents();
    } else {
      SDL_WaitEventTimeout(nullptr, static_cast<int>(left));
    }
  }
}

Vec2 SdlPlatform::windowPointToPixels(float x, float y) const {
  if (!window_) return {x, y};
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  const ScreenSize pixels = screenSize();
  return {w > 0 ? x * static_cast<float>(pixels.width) / static_cast<float>(w) : x,
          h > 0 ? y * static_cast<float>(pixels.height) / static_cast<float>(h) : y};
}

namespace {
// The Android back button is the game's Escape.
std::string keyName(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_AC_BACK) return "Escape";
  return SDL_GetKeyName(key.sym);
}
}  // namespace

void SdlPlatform::handle(Runtime& runtime, const SDL_Event& e) {
  const ScreenSize screen = screenSize();
  constexpr std::uint64_t kMouse = 0;
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      shouldClose_ = true;
      break;
    case SDL_WINDOWEVENT:
      // A hidden window is a browser tab in the background, or a minimised one.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN)
        input_.route(runtime, AppFocusEvent{true});
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        input_.route(runtime, AppFocusEvent{false});
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      input_.route(runtime, AppFocusEvent{true});
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      input_.route(runtime, AppFocusEvent{false});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const auto kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                        : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                 : PointerEvent::Kind::Move;
      // Finger ids are unique per touch device only; the top bit keeps them apart from the mouse.
      const std::uint64_t id =
          (1ull << 63) | ((static_cast<std::uint64_t>(e.tfinger.touchId) << 32) ^
                          static_cast<std::uint64_t>(e.tfinger.fingerId));
      const Vec2 at{e.tfinger.x * static_cast<float>(screen.width),
                    e.tfinger.y * static_cast<float>(screen.height)};
      input_.route(runtime, PointerEvent{kind, id, at});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also reports each touch as a mouse click; the finger has been counted already.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      input_.route(runtime, PointerEvent{e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down
                                                                       : PointerEvent::Kind::Up,
                                         kMouse,
                                         windowPointToPixels(static_cast<float>(e.button.x),
                                                             static_cast<float>(e.button.y))});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
      input_.route(runtime, PointerEvent{PointerEvent::Kind::Move, kMouse,
                                         windowPointToPixels(static_cast<float>(e.motion.x),
                                                             static_cast<float>(e.motion.y))});
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
#ifdef IRONWAKE_DEVELOPER_TOOLS
      if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F3)
        toggleFrameGraph(runtime);
#endif
      input_.route(runtime,
                   KeyEvent{keyName(e.key.keysym), e.type == SDL_KEYDOWN, e.key.repeat != 0});
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))].reset(pad);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      controllers_.erase(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const char* name = SDL_GameControllerGetStringForButton(
              static_cast<SDL_GameControllerButton>(e.cbutton.button)))
        input_.route(runtime, ControllerButtonEvent{name, e.type == SDL_CONTROLLERBUTTONDOWN});
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (const char* name =
              SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis)))
        input_.route(runtime,
                     ControllerAxisEvent{name, static_cast<float>(e.caxis.value) / 32767.0f});
      break;
    default:
      break;
  }
}

// --- Drawing -------------------------------------------------------------------------------------

ScreenSize SdlPlatform::screenSize() const {
  if (!window_) return {options_.width, options_.height};
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  return {w, h};
}

int SdlPlatform::refreshHz() const {
  SDL_DisplayMode mode;
  if (!window_ || SDL_GetWindowDisplayMode(window_.get(), &mode) != 0) return 0;
  return mode.refresh_rate;
}

std::string SdlPlatform::rendererName() const {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.name ? info.name : "unknown";
}

bool SdlPlatform::ensureFrameTexture() {
  const ScreenSize size = screenSize();
  int w = 0, h = 0;
  if (frame_) SDL_QueryTexture(frame_.get(), nullptr, nullptr, &w, &h);
  if (frame_ && w == size.width && h == size.height) return true;
  frame_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_TARGET, size.width, size.height));
  if (!frame_)
    diagnostics_ << "cannot draw a " << size.width << "x" << size.height
                 << " frame: " << SDL_GetError() << "\n";
  return frame_ != nullptr;
}

void SdlPlatform::render(Runtime& runtime) {
  if (shouldClose_ || runtime.quitRequested()) return;
#ifdef __EMSCRIPTEN__
  // WebGL answers whether a texture made the target is complete only once the GPU process has
  // done everything sent before (on a CPU rasteriser, most of a frame), so the frame is drawn on
  // the canvas itself unless it reads back what it drew. (The page takes no screenshots.)
  const bool onWindow = !sdl::FrameRenderer::readsBack(runtime, screenSize());
  if (onWindow) frame_.reset();  // a whole screen of pixels, wanted again only by a blur
#else
  const bool onWindow = drawsOnOwnSurface_;
#endif
  if (onWindow) {
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    SDL_Surface* pixels = !drawsOnOwnSurface_ ? nullptr
                          : window_           ? SDL_GetWindowSurface(window_.get())
                                              : surface_.get();
    frameRenderer_->draw(runtime, nullptr, screenSize(), pixels);
    // SDL queues the copies until a flush: drawn here, they count as drawing in the frame
    // stats, and the present is only the hand-over to the display.
    SDL_RenderFlush(renderer_.get());
    rendered_ = true;
    return;
  }
  if (!ensureFrameTexture()) return;
  SDL_SetRenderTarget(renderer_.get(), frame_.get());
  frameRenderer_->draw(runtime, frame_.get(), screenSize());
  rendered_ = true;
  if (!window_) return;
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  SDL_SetTextureBlendMode(frame_.get(), SDL_BLENDMODE_NONE);
  SDL_RenderCopy(renderer_.get(), frame_.get(), nullptr, nullptr);
}

void SdlPlatform::toggleFrameGraph(Runtime& runtime) {
  graphShown_ = !graphShown_;
  if (graphShown_ && !runtime.frameStats()) {
    graphStats_ = std::make_unique<FrameStats>();
    runtime.setFrameStats(graphStats_.get());
  } else if (!graphShown_ && graphStats_ && runtime.frameStats() == graphStats_.get()) {
    runtime.setFrameStats(nullptr);
    graphStats_.reset();
  }
}

void SdlPlatform::present(Runtime& runtime) {
  if (!window_ || !rendered_ || shouldClose_ || runtime.quitRequested()) return;
  // After the frame: a software window draws on its own surface, so a screenshot taken while
  // the graph shows has it too.
  if (graphShown_ && runtime.frameStats())
    graph_.draw(renderer_.get(), *runtime.frameStats(), screenSize().height);
  SDL_RenderPresent(renderer_.get());
  if (!firstPresent_) {
    firstPresent_ = std::chrono::steady_clock::now();
    openControllers();
  }
}

void SdlPlatform::openControllers() {
  // Controllers only matter to a player at a window, and not before there is something to
  // steer: opening them costs a scan of the input devices. Those already plugged in come as
  // device-added events at the next poll.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
    subsystems_ |= SDL_INIT_GAMECONTROLLER;
  else
    diagnostics_ << "no game controllers: " << SDL_GetError() << "\n";
}

bool SdlPlatform::saveScreenshot(const std::filesystem::path& png) {
  if (!rendered_ || (!frame_ && !drawsOnOwnSurface_)) {
    diagnostics_ << "no frame drawn yet: no screenshot\n";
    return false;
  }
  int w = 0, h = 0;
  if (frame_)
    SDL_QueryTexture(frame_.get(), nullptr, nullptr, &w, &h);
  else
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  sdl::SurfacePtr shot(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_.get());
  SDL_SetRenderTarget(renderer_.get(), frame_.get());
  const bool read = shot && SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                 shot->pixels, shot->pitch) == 0;
  SDL_SetRenderTarget(renderer_.get(), previous);
  // Encoded in memory and written by us: SDL's file streams do not report a write that fails
  // when the file is closed (a full disk), and the shot would seem taken.
  std::vector<unsigned char> encoded(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 5 +
                                     (1 << 16));
  SDL_RWops* memory =
      read ? SDL_RWFromMem(encoded.data(), static_cast<int>(encoded.size())) : nullptr;
  const bool made = memory && IMG_SavePNG_RW(shot.get(), memory, /*freedst=*/0) == 0;
  const Sint64 size = memory ? SDL_RWtell(memory) : 0;
  if (memory) SDL_RWclose(memory);
  if (!made || size <= 0) {
    diagnostics_ << "cannot write " << png.string() << ": " << SDL_GetError() << "\n";
    return false;
  }
  std::ofstream out(png, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    diagnostics_ << "cannot write " << png.string() << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

// --- Services ------------------------------------------------------------------------------------

void SdlPlatform::setKeepScreenOn(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (on)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void SdlPlatform::openUrl(std::string_view url) {
  if (SDL_OpenURL(std::string(url).c_str()) != 0)
    diagnostics_ << "cannot open " << url << ": " << SDL_GetError() << "\n";
}

}  // namespace engine
