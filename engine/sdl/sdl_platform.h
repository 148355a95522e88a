#pragma once
// The SDL backend: a window (or an offscreen surface), the renderer, input and platform services.
//
//   SdlPlatformOptions options;           // windowed 1280×720 by default
//   auto platform = engine::SdlPlatform::create(options, std::cerr);
//   if (!platform) { /* no display: run headless */ }
//   engine::Runtime runtime(runtimeOptions, *platform, prefs);
//   while (!platform->shouldClose() && !runtime.quitRequested()) runtime.frame(seconds);
//   platform->saveScreenshot("shot.png");
#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/frame_stats.h"
#include "engine/input_router.h"
#include "engine/platform.h"
#include "engine/sdl/frame_graph.h"
#include "engine/sdl/frame_renderer.h"
#include "engine/sdl/rwops_files.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/sdl_log.h"

namespace engine {

/// How to open the backend.
struct SdlPlatformOptions {
  /// Draw into an SDL_Surface with the software renderer, no window (headless screenshots;
  /// works with SDL_VIDEODRIVER=dummy). Otherwise a resizable, high-DPI aware window.
  bool offscreen = false;
  /// The window's size in screen points, or the offscreen picture's in pixels.
  int width = 1280;
  int height = 720;
  /// The language systemLanguage() reports ("ChineseSimplified"); empty: the system's.
  std::string language;
  std::string title = "Ironwake";
  /// Pictures are rasterised on a thread of their own (see PictureCache); unset: in a window
  /// only, so that offscreen frames are the same every run.
  std::optional<bool> rasteriseAside;
  /// A window presents in step with the display's refresh where the renderer can (see vsync()).
  bool vsync = true;
};

/// The backend of a real run. Frame pacing is the caller's: each Runtime::frame polls input
/// and draws once. In developer builds F3 shows and hides the frame graph over the window (it
/// then times the runtime's frames, with a recorder of its own if none is attached). Owns SDL's
/// video, events and (from a window's first present on) game-controller subsystems while it
/// lives. One at a time; main thread only.
class SdlPlatform final : public Platform {
 public:
  /// Opens the backend, or returns nullptr after one clear line on `diagnostics` (no display,
  /// no renderer). `diagnostics` must outlive the platform; later warnings (missing pictures,
  /// no fonts) go there too.
  static std::unique_ptr<SdlPlatform> create(const SdlPlatformOptions& options,
                                             std::ostream& diagnostics);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void pollInput(Runtime& runtime) override;
  void render(Runtime& runtime) override;
  void present(Runtime& runtime) override;
  /// Drawable pixels of the window (not points, on high-DPI screens), or the offscreen size.
  ScreenSize screenSize() const override;
  void setKeepScreenOn(bool on) override;
  void setMultiTouch(bool on) override { input_.setMultiTouch(on); }
  void openUrl(std::string_view url) override;
  std::string systemLanguage() const override { return language_; }
  AudioOutput* audio() override { return audio_; }
  /// Assets through SDL_RWops, so that a phone build reads them from its package.
  const FileSource& files() const override { return files_; }

  /// Hands the platform the sound device that audio() reports (not owned; nullptr for none).
  void setAudio(AudioOutput* audio) { audio_ = audio; }
  /// Writes the last rendered frame as a PNG; false (and a line on diagnostics) on failure.
  bool saveScreenshot(const std::filesystem::path& png);
  /// The user closed the window (or the system asked the app to end). From then on no frame is
  /// drawn: nobody would see it, and the quit should not wait for it.
  bool shouldClose() const { return shouldClose_; }
  /// Waits until `until`, or returns as soon as the player or the system asks the app to end
  /// (the request stays queued for the next pollInput): a frame timer's wait that a quit cuts
  /// short. Main thread.
  void waitUntil(std::chrono::steady_clock::time_point until);
  /// Whether the app is paused now (focus lost or in the background).
  bool paused() const { return input_.away(); }
  /// When the window first showed a frame, if it has.
  std::optional<std::chrono::steady_clock::time_point> firstPresent() const {
    return firstPresent_;
  }
  /// Whether presenting waits for the display's refresh (a GPU renderer with vsync granted).
  bool vsync() const { return vsync_; }
  /// The display's refresh rate in hertz, or 0 when it does not say (offscreen, some drivers).
  int refreshHz() const;
  /// SDL's name of the renderer drawing the frames ("software", "opengles2", ...).
  std::string rendererName() const;
  /// The drawing side, for tests and benchmarks.
  const sdl::FrameRenderer& frameRenderer() const { return *frameRenderer_; }

 private:
  SdlPlatform(const SdlPlatformOptions& options, std::ostream& diagnostics);
  bool open();
  void handle(Runtime& runtime, const SDL_Event& event);
  void toggleFrameGraph(Runtime& runtime);
  Vec2 windowPointToPixels(float x, float y) const;
  bool ensureFrameTexture();
  void openControllers();

  sdl::SdlLogSink
      logSink_;  // first in, last out: every message of the backend's life goes to SDL_Log
  SdlPlatformOptions options_;
  std::ostream& diagnostics_;
  Uint32 subsystems_ = 0;
  bool ttfOpened_ = false;
  sdl::WindowPtr window_;
  sdl::SurfacePtr surface_;  // offscreen: what the software renderer draws into
  sdl::RendererPtr renderer_;
  // Every frame is drawn here first, screenshots and blurs read it; except on the software
  // renderer, which draws straight onto its own surface, the window's or `surface_` (a copy of
  // the whole frame less each frame, and its memory), and blends large pictures into it directly.
  sdl::TexturePtr frame_;
  bool drawsOnOwnSurface_ = false;
  std::unique_ptr<sdl::FrameRenderer> frameRenderer_;
  std::map<SDL_JoystickID, sdl::ControllerPtr> controllers_;
  InputRouter input_;
  std::string language_;
  AudioOutput* audio_ = nullptr;
  sdl::RwopsFiles files_;
  bool shouldClose_ = false;
  bool rendered_ = false;
  bool vsync_ = false;
  std::optional<std::chrono::steady_clock::time_point> firstPresent_;
  bool graphShown_ = false;
  sdl::FrameGraph graph_;
  std::unique_ptr<FrameStats> graphStats_;  // attached to the runtime while nobody else's is
};

}  // namespace engine
