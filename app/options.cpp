/*
 * Turns the command line into an Options value, or into one error message at the first argument it
 * cannot accept. The loop in parseOptions matches arguments by name; options that take a value
 * fetch it through two lambdas, which move the loop index on and set the error themselves. The
 * ranges of --fps, --seconds, --at and --size are checked here, before run() uses them.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "engine/number_text.h"

namespace app {
namespace {

// Reads the whole text as one number: "60x" stops short of the end and is refused. For an integer
// T so are an empty text, a value that does not fit and, when T is unsigned, "-1".
template <class T>
bool parseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  std::from_chars_result read;
  if constexpr (std::is_floating_point_v<T>)
    read = engine::readNumber(text.data(), end, out);
  else
    read = std::from_chars(text.data(), end, out);
  return read.ec == std::errc() && read.ptr == end;
}

}  // namespace

// The defaults quoted here are plain text: 60, 1, 0 and 1280x720 repeat the initialisers in
// Options and must change with them.
const char* usageText() {
  return R"(usage: ironwake [options]
  --headless          run without a window or sound (a fixed frame time)
  --autopilot         let the built-in player steer and fire
  --fps N             frames per second of a headless run (default 60)
  --seconds T         stop after T seconds of game time (a paused frame counts its frame time)
  --frames N          stop after N frames
  --seed N            seed of the random source (default 1)
  --scene N           start in scene N (default 0, the loading screen)
  --prefs PATH        keep the saved progress in PATH (a window's default: the player's own
                      store; a run without a window keeps it in memory unless PATH or
                      IRONWAKE_PREFS names a file)
  --script FILE       run the scenario in FILE (see docs/scenario.md)
  --dump              print the whole scene as JSON at the end
  --frame-stats       print the p50, p99 and max of each frame phase at exit (milliseconds),
                      with the first present and the quit times in a window
  --lang NAME         language instead of the system's (English, ChineseSimplified, ...)
  --screenshot FILE   write a PNG of the frame at --at T game seconds (as --seconds counts)
  --at T              when to take the screenshot (default 0)
  --size WxH          screen size in pixels (default 1280x720)
  --list-components   print every component with its fields, state and operations
  --version           show the game's version
  --help              show this text

The game's data (scenes, art, sounds, fonts) is looked for beside the executable
(../share/ironwake), then in the folders listed in IRONWAKE_ASSETS (separated by ':'),
then in the source tree it was built from.
)";
}

const char* versionText() {
  // The literals join at compile time, so IRONWAKE_VERSION must be a string literal too.
  return "ironwake " IRONWAKE_VERSION "\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it is, even one that starts with "--": "--prefs --dump" names a
    // file called --dump. Moving i onto it keeps the loop from reading it as an option.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = a + " needs " + what;
        return nullptr;
      }
      return &args[++i];
    };
    // The type of out picks the conversion; on false, error is already set.
    auto number = [&](const char* what, auto& out) {
      const std::string* v = value(what);
      if (!v) return false;
      if (!parseNumber(*v, out)) {
        error = a + ": \"" + *v + "\" is not " + what;
        return false;
      }
      return true;
    };
    // --help sets a flag and parsing goes on, so a bad option after it is still an error.
    if (a == "--headless")
      o.headless = true;
    else if (a == "--autopilot")
      o.autopilot = true;
    else if (a == "--dump")
      o.dump = true;
    else if (a == "--frame-stats")
      o.frameStats = true;
    else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--list-components")
      o.listComponents = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--fps") {
      if (!number("a number", o.fps)) return std::nullopt;
      // run() divides 1 by this, so 0 is refused; written as a negation, the test refuses NaN too.
      if (!(o.fps > 0 && o.fps <= 10000)) {
        error = "--fps must lie between 0 and 10000";
        return std::nullopt;
      }
    } else if (a == "--seconds") {
      double s = 0;
      if (!number("a number of seconds", s)) return std::nullopt;
      // NaN fails the first test, infinity the second.
      if (!(s >= 0) || !std::isfinite(s)) {
        error = "--seconds must not be negative";
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a == "--frames") {
      std::uint64_t n = 0;
      if (!number("a whole number", n)) return std::nullopt;
      // Set even for 0, which ends the run after one frame, since the bound is tested once a frame
      // has run.
      o.frames = n;
    } else if (a == "--seed") {
      if (!number("a whole number", o.seed)) return std::nullopt;
    } else if (a == "--scene") {
      if (!number("a scene number", o.scene)) return std::nullopt;
    } else if (a == "--prefs") {
      const std::string* v = value("a file");
      if (!v) return std::nullopt;
      o.prefsFile = *v;
    } else if (a == "--script") {
      const std::string* v = value("a file");
      if (!v) return std::nullopt;
      o.script = *v;
    } else if (a == "--lang") {
      const std::string* v = value("a language name");
      if (!v) return std::nullopt;
      o.language = *v;
    } else if (a == "--screenshot") {
      const std::string* v = value("a file");
      if (!v) return std::nullopt;
      o.screenshot = *v;
    } else if (a == "--at") {
      if (!number("a number of seconds", o.screenshotAt)) return std::nullopt;
      if (!(o.screenshotAt >= 0) || !std::isfinite(o.screenshotAt)) {
        error = "--at must be a number of seconds from 0 on";
        return std::nullopt;
      }
    } else if (a == "--size") {
      const std::string* v = value("WIDTHxHEIGHT");
      if (!v) return std::nullopt;
      // For "2400x1080" x is 4: the four characters before it are the width, those after it the
      // height. "800x600x2" fails, as "600x2" is not a number to its end. Both sides may be 16 to
      // 8192.
      const auto x = v->find('x');
      if (x == std::string::npos || !parseNumber(v->substr(0, x), o.width) ||
          !parseNumber(v->substr(x + 1), o.height) || o.width < 16 || o.height < 16 ||
          o.width > 8192 || o.height > 8192) {
        error = "--size expects WIDTHxHEIGHT, e.g. 2400x1080";
        return std::nullopt;
      }
    } else {
      error = "unknown option \"" + a + "\" (see --help)";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace app
