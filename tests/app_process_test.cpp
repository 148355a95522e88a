// The game executable started as a player starts it, on a save in a folder of each test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set (or, given nothing, unset) for a scope, and put back as it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (was_)
      ::setenv(name_, was_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

// Under the sanitizers: SDL's X11 video keeps a D-Bus connection that only SDL_Quit frees.
ScopedEnv withoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return {"ASAN_OPTIONS", std::string(options ? options : "") + ":detect_leaks=0"};
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override { save_ = dir_ / "prefs.json"; }

  // Starts the game with `args` (and --prefs), its error output going to `errFile`; returns its
  // process id.
  pid_t start(const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<std::string> all = {IRONWAKE_EXECUTABLE, "--prefs", save_.string()};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int nothing = ::open("/dev/null", O_RDWR);
      ::dup2(nothing, STDIN_FILENO);
      ::dup2(nothing, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      std::vector<char*> argv;
      for (std::string& arg : all) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  // Runs the game to its end; returns its exit code, and its error output in `messages`.
  int run(const std::vector<std::string>& args, std::string& messages) {
    const fs::path errFile = dir_ / "run.err";
    int status = 0;
    ::waitpid(start(args, errFile), &status, 0);
    messages = readFile(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int runScript(const std::string& script, std::string& messages,
                std::vector<std::string> extra = {}) {
    std::ofstream(dir_ / "script.txt") << script;
    std::vector<std::string> args = {"--headless", "--scene", "1", "--script",
                                     (dir_ / "script.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args, messages);
  }
  // Like run(), but a game still running after `limit` is killed and reads as -1.
  int runWithin(const std::vector<std::string>& args, std::chrono::seconds limit) {
    const pid_t game = start(args, dir_ / "run.err");
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(game, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - started > limit) {
        ::kill(game, SIGKILL);
        ::waitpid(game, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // What the save holds, read by a store of the test's own.
  engine::Preferences saved() {
    std::ostringstream ignored;
    return engine::Preferences::open(save_, ignored);
  }

  testing_support::TempFolder dir_;
  fs::path save_;
};

// A second game on the same save plays on in memory: it says so once and touches neither the
// save nor the first game's temporary files, so the first game's progress never goes back.
TEST_F(GameProcess, ASecondGameOnTheSameSavePlaysInMemory) {
  std::ofstream(save_) << R"({"ironwake-prefs": 1, "values": {"_Level": {"int": 2}}})";
  const pid_t first =
      start({"--headless", "--scene", "1", "--autopilot", "--fps", "30", "--seconds", "100000"},
            dir_ / "first.err");
  const fs::path lock = save_.string() + ".lock";
  for (int tries = 0; tries < 500 && !fs::exists(lock); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const fs::path inFlight = save_.string() + ".tmp-Zz9Yy8";
  std::ofstream(inFlight) << "the first game's write in flight";

  std::string messages;
  const int code = runScript(
      "prefs int _Level 1\nprefs int _Merit 0\nexpect prefs:_Level == 1\nwait 0.5\n", messages);
  const std::string firstMessages = readFile(dir_ / "first.err");
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);

  EXPECT_EQ(code, 0) << messages;
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  EXPECT_NE(messages.find("another game"), std::string::npos) << messages;
  EXPECT_EQ(readFile(inFlight), "the first game's write in flight");
  EXPECT_GE(saved().getInt("_Level"), 2) << "the second game wrote the save";
  EXPECT_EQ(firstMessages, "");
}

// The victory credits the merit at once and raises the level half a second later; a game closed
// in between leaves neither on disk, so the next win of the level credits its crew once.
TEST_F(GameProcess, MeritAndLevelReachTheSaveTogether) {
  struct Step {
    double secondsAfterVictory;
    int merit, level;  // on disk afterwards (0: absent)
  };
  const std::vector<Step> steps = {{0.3, 0, 0}, {1.0, 47, 2}, {0.3, 47, 2}, {0.6, 94, 3}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.secondsAfterVictory);
    std::string messages;
    const std::string script = "wait frames 2\ncall type:CanvaScr OnVictory 47\nwait " +
                               std::to_string(step.secondsAfterVictory) + "\n";
    ASSERT_EQ(runScript(script, messages), 0) << messages;
    EXPECT_EQ(messages, "");
    const engine::Preferences store = saved();
    EXPECT_EQ(store.getInt("_Merit"), step.merit);
    EXPECT_EQ(store.getInt("_Level"), step.level);
  }
}

// A script's first lines run before the scene's first frame has started anything: a call then
// waits for its component to start (the game controller spawns the battleship the victory needs)
// instead of reaching into what is not there yet.
TEST_F(GameProcess, ACallBeforeTheFirstFrameWaitsForItsComponentToStart) {
  std::string messages;
  ASSERT_EQ(runScript("call type:CanvaScr OnVictory 47\nwait 1\n", messages), 0) << messages;
  EXPECT_EQ(saved().getInt("_Merit"), 47);
  EXPECT_EQ(saved().getInt("_Level"), 2);
}

// A script that pauses the game stops game time, yet --seconds, --frames and a screenshot's --at
// still end the run: a frame at time scale 0 counts its frame time towards --seconds and --at.
TEST_F(GameProcess, RunLimitsEndARunThatThePauseHolds) {
  const fs::path script = dir_ / "script.txt";
  std::ofstream(script) << "wait 0.5\ncall type:CanvaScr OnPauseAndPlay true\nwait 5\n";
  const fs::path shot = dir_ / "paused.png";
  const std::vector<std::vector<std::string>> limits = {
      {"--seconds", "2"}, {"--frames", "120"}, {"--screenshot", shot.string(), "--at", "2"}};
  for (const auto& limit : limits) {
    SCOPED_TRACE(limit[0]);
    std::vector<std::string> args = {"--headless", "--scene", "1", "--script", script.string()};
    args.insert(args.end(), limit.begin(), limit.end());
    EXPECT_EQ(runWithin(args, std::chrono::seconds(30)), 0) << readFile(dir_ / "run.err");
  }
  EXPECT_EQ(readFile(shot).substr(1, 3), "PNG");
}

// A system shutting down or Ctrl-C ends the game within a second: it finishes its frame and
// exits with the signal's code, in a plain run and in one whose picture would take minutes to
// rasterise (such a picture is refused at load, so the frame ends).
TEST_F(GameProcess, TermAndInterruptEndTheGameWithinASecond) {
  const fs::path art = dir_ / "assets" / "art" / "world";
  fs::create_directories(art);
  {
    std::ofstream sky(art / "sky.svg");
    sky << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><path d=\"M0 0";
    for (int i = 0; i < 200000; ++i) sky << " L" << i % 100 << " " << i * 37 % 100;
    sky << "\"/></svg>";
  }
  const std::string assets =
      (dir_ / "assets").string() + ":" + IRONWAKE_SOURCE_ASSETS + ":" + IRONWAKE_GENERATED_ASSETS;
  struct Case {
    const char* name;
    int signal;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"terminated", SIGTERM, {"--headless", "--scene", "1", "--autopilot", "--seconds", "100000"}},
      {"interrupted", SIGINT, {"--headless", "--scene", "1", "--autopilot", "--seconds", "100000"}},
      {"terminated while drawing",
       SIGTERM,
       {"--headless", "--scene", "1", "--screenshot", (dir_ / "shot.png").string(), "--at",
        "100000"}},
  };
  const ScopedEnv ownAssets("IRONWAKE_ASSETS", assets);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t game = start(c.args, dir_ / "run.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(game, c.signal);
    const auto sent = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(game, &status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(3))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    if (seconds >= 3) {
      ::kill(game, SIGKILL);
      ::waitpid(game, &status, 0);
    }
    EXPECT_LT(seconds, 1.0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
        << "status " << status << ": " << readFile(dir_ / "run.err");
  }
}

// A player's quit in a window ends the process at once, leaving the sound device to the system
// to close, and nothing of the save is lost on the way.
TEST_F(GameProcess, AGameInAWindowQuitsWithItsSaveWritten) {
  const char* testDisplay = std::getenv("IRONWAKE_TEST_DISPLAY");
  if (!testDisplay) GTEST_SKIP() << "no X display for a window (IRONWAKE_TEST_DISPLAY)";
  std::ofstream(dir_ / "script.txt")
      << "wait frames 2\ncall type:CanvaScr OnVictory 47\nwait 1\nquit\n";
  std::string messages;
  int code = 0;
  {
    const ScopedEnv display("DISPLAY", testDisplay), video("SDL_VIDEODRIVER", "x11"),
        audio("SDL_AUDIODRIVER", "dummy"), leaks = withoutLeakCheck();
    code = run({"--scene", "1", "--script", (dir_ / "script.txt").string()}, messages);
  }
  EXPECT_EQ(code, 0) << messages;
  const engine::Preferences store = saved();
  EXPECT_EQ(store.getInt("_Merit"), 47);
  EXPECT_EQ(store.getInt("_Level"), 2);
}

// A display of the test's own (Xvfb), so that it can be taken away under a game. Its number is
// the test process's own, held by the X server's lock file and ready once its socket takes a
// connection. A server left to pick the lowest free number takes no lock: with such servers
// starting and ending beside it (the same test run twice at once), its socket was now and then
// gone by the time the game looked for it, and the game played headless.
class OwnDisplay {
 public:
  OwnDisplay() {
    for (int attempt = 0; attempt < 8 && name_.empty(); ++attempt)
      start(200 + (::getpid() * 8 + attempt) % 20000);
  }
  ~OwnDisplay() { end(); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  /// Empty when no Xvfb could be started.
  const std::string& name() const { return name_; }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // An Xvfb on display `number`, named once its socket takes connections; none where another
  // server holds that number.
  void start(int number) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int nothing = ::open("/dev/null", O_RDWR);
      ::dup2(nothing, STDOUT_FILENO);
      ::dup2(nothing, STDERR_FILENO);
      const std::string display = ":" + std::to_string(number);
      ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
    for (int tries = 0; tries < 1000; ++tries) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {  // the number is taken
        pid_ = -1;
        return;
      }
      const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const bool takes =
          ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(probe);
      if (takes) {
        name_ = ":" + std::to_string(number);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    end();
  }

  pid_t pid_ = -1;
  std::string name_;
};

// The window's display taken away under the game, as a player's desktop may: the X server ends,
// or the window or its connection is killed from outside (no window manager to ask the game to
// close). The game ends at once with its own words and exit code 0, its progress on disk.
TEST_F(GameProcess, AWindowWhoseDisplayGoesEndsCleanlyWithItsSaveWritten) {
  // Where windows are tested at all (not under emulation, say); the display is the test's own.
  if (!std::getenv("IRONWAKE_TEST_DISPLAY"))
    GTEST_SKIP() << "no X display for a window (IRONWAKE_TEST_DISPLAY)";
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no Xvfb to start a display of the test's own";
  const ScopedEnv leaks = withoutLeakCheck(), video("SDL_VIDEODRIVER", "x11");
  struct Case {
    const char* name;
    const char* xdotool;  ///< what xdotool does to the window; nullptr: the X server ends
    const char* said;
  };
  const bool hasXdotool = std::system("command -v xdotool >/dev/null 2>&1") == 0;
  for (const Case& c : {Case{"the X server ends", nullptr, "went away"},
                        Case{"the window is destroyed", "windowclose", "was destroyed"},
                        Case{"its connection is killed", "windowkill", "went away"}}) {
    SCOPED_TRACE(c.name);
    if (c.xdotool && !hasXdotool) continue;  // the X server's end is the same loss, seen first
    OwnDisplay display;
    if (display.name().empty()) {
      ADD_FAILURE() << "Xvfb did not start";
      continue;
    }
    fs::remove(save_);
    const ScopedEnv onItsDisplay("DISPLAY", display.name());
    std::ofstream(dir_ / "script.txt")
        << "wait frames 2\ncall type:CanvaScr OnVictory 47\nwait 600\n";
    const fs::path errFile = dir_ / "run.err";
    const pid_t game = start({"--scene", "1", "--script", (dir_ / "script.txt").string()}, errFile);
    const auto started = std::chrono::steady_clock::now();
    const auto within = [&](int seconds) {
      return std::chrono::steady_clock::now() - started < std::chrono::seconds(seconds);
    };
    // The game's store holds the save's lock from the start; the file comes with the first write.
    while ((!fs::exists(save_) || saved().getInt("_Merit") != 47) && within(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (c.xdotool) {
      const std::string command = "timeout 20 xdotool search --sync --pid " + std::to_string(game) +
                                  " --name . " + c.xdotool + " >/dev/null 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    } else {
      display.end();
    }
    int status = 0;
    while (::waitpid(game, &status, WNOHANG) == 0 && within(40))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!within(40)) {
      ::kill(game, SIGKILL);
      ::waitpid(game, &status, 0);
    }
    const std::string messages = readFile(errFile);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << ": " << messages;
    EXPECT_NE(messages.find(c.said), std::string::npos) << messages;
    EXPECT_NE(messages.find("the progress is saved"), std::string::npos) << messages;
    EXPECT_EQ(saved().getInt("_Merit"), 47);
    EXPECT_EQ(saved().getInt("_Level"), 2);
  }
}

// Where SDL finds no display it falls back to drivers that show nothing; the game says there is
// no display and plays its headless run instead of an invisible window.
TEST_F(GameProcess, NoDisplayMeansAHeadlessRun) {
  const std::vector<const char*> drivers = {"offscreen", "dummy", nullptr};
  for (const char* driver : drivers) {
    SCOPED_TRACE(driver ? driver : "none, and no DISPLAY");
    std::string messages;
    int code = 0;
    {
      const ScopedEnv video("SDL_VIDEODRIVER",
                            driver ? std::optional<std::string>(driver) : std::nullopt);
      std::optional<ScopedEnv> noX11, noWayland;
      if (!driver)
        noX11.emplace("DISPLAY", std::nullopt), noWayland.emplace("WAYLAND_DISPLAY", std::nullopt);
      code = run({"--frames", "30"}, messages);
    }
    EXPECT_EQ(code, 0) << messages;
    EXPECT_NE(messages.find("no display"), std::string::npos) << messages;
    EXPECT_NE(messages.find("running headless"), std::string::npos) << messages;
  }
}

// A screenshot that cannot be written (a full disk) fails the run.
TEST_F(GameProcess, AScreenshotThatCannotBeWrittenFailsTheRun) {
  std::string messages;
  EXPECT_EQ(
      run({"--headless", "--scene", "1", "--screenshot", "/dev/full", "--at", "0.2"}, messages), 2);
  EXPECT_NE(messages.find("could not write the screenshot /dev/full"), std::string::npos)
      << messages;
  EXPECT_EQ(run({"--headless", "--scene", "1", "--screenshot", (dir_ / "shot.png").string(), "--at",
                 "0.2"},
                messages),
            0)
      << messages;
  EXPECT_EQ(readFile(dir_ / "shot.png").substr(1, 3), "PNG");
}

}  // namespace
