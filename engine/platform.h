#pragma once
// Platform services the game asks for: the screen, input, rendering, the web, the language.
// The SDL backend implements them with a window; HeadlessPlatform is the null backend.
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_source.h"
#include "engine/input_router.h"
#include "engine/screen.h"

namespace engine {

class AudioOutput;
class Runtime;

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
  /// Where the assets are read from: plain files unless the backend has a file layer of its own.
  virtual const FileSource& files() const { return plainFiles(); }
};

/// The null backend: no window, no audio, a fixed screen size; remembers what it was asked.
/// Input pushed into it reaches the game at the next frame's input step, in order, by the same
/// router as a window's events.
class HeadlessPlatform : public Platform {
 public:
  void pollInput(Runtime& runtime) override;
  ScreenSize screenSize() const override { return screen; }
  void setKeepScreenOn(bool on) override { keepScreenOn = on; }
  void setMultiTouch(bool on) override {
    multiTouch = on;
    input_.setMultiTouch(on);
  }
  void openUrl(std::string_view url) override { openedUrls.emplace_back(url); }
  std::string systemLanguage() const override { return language; }

  ScreenSize screen;
  std::string language = "English";
  bool keepScreenOn = false;
  bool multiTouch = false;
  std::vector<std::string> openedUrls;
  /// Events for the next frame's input step.
  std::vector<InputEvent> pending;
  void push(InputEvent event) { pending.push_back(std::move(event)); }
  bool away() const { return input_.away(); }

 private:
  InputRouter input_;
};

}  // namespace engine
