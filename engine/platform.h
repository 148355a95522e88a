#pragma once
// Platform services the game asks for: the screen, input, rendering, the web, the language.
// The SDL backend implements them with a window; HeadlessPlatform is the null backend.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioOutput;
class Runtime;

/// Screen size in pixels.
struct ScreenSize {
  int width = 1280;
  int height = 720;
};

/// The backend under the runtime. Main thread only.
class Platform {
 public:
  virtual ~Platform() = default;
  /// Frame loop, first step: turns pending input events into calls on the scene.
  virtual void pollInput(Runtime&) {}
  /// Frame loop: draws the scene.
  virtual void render(Runtime&) {}
  /// Frame loop, after render: shows the drawn frame; may wait for the display's refresh.
  virtual void present(Runtime&) {}
  virtual ScreenSize screenSize() const = 0;
  /// Keeps the display awake (true) or lets it sleep.
  virtual void setKeepScreenOn(bool) {}
  virtual void setMultiTouch(bool) {}
  /// Opens a web address in the system's store or browser.
  virtual void openUrl(std::string_view url) = 0;
  /// The system language by name: "English", "ChineseSimplified", "ChineseTraditional", ...
  virtual std::string systemLanguage() const = 0;
  /// The sound device, or nullptr when there is none (headless, no audio device): silent play.
  virtual AudioOutput* audio() { return nullptr; }
};

/// The null backend: no window, no audio, a fixed screen size; remembers what it was asked.
class HeadlessPlatform : public Platform {
 public:
  ScreenSize screenSize() const override { return screen; }
  void setKeepScreenOn(bool on) override { keepScreenOn = on; }
  void setMultiTouch(bool on) override { multiTouch = on; }
  void openUrl(std::string_view url) override { openedUrls.emplace_back(url); }
  std::string systemLanguage() const override { return language; }

  ScreenSize screen;
  std::string language = "English";
  bool keepScreenOn = false;
  bool multiTouch = false;
  std::vector<std::string> openedUrls;
};

}  // namespace engine
