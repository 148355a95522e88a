// Kills a process in the middle of writing preferences, again and again, and checks after each
// kill that the file loads whole and holds exactly the writes that had finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs.h"
#include "engine/random.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::Preferences;

constexpr int kKeys = 8;
constexpr int kKills = 500;
constexpr int kMostDelayMicroseconds = 20000;

std::string keyName(int key) {
  return "key" + std::to_string(key);
}

// Write number n (from 1) stores (n - 1) / kKeys + 1 under key (n - 1) % kKeys: each pass over
// the keys stores the next counter value. After `writes` writes, this is what `key` holds.
int expectedValue(long long writes, int key) {
  return static_cast<int>((writes - key + kKeys - 1) / kKeys);
}

long long writesIn(const Preferences& store) {
  long long writes = 0;
  for (int key = 0; key < kKeys; ++key) writes += store.getInt(keyName(key));
  return writes;
}

// The child: carries on from what the file holds and reports each finished write with a byte.
[[noreturn]] void writeUntilKilled(const fs::path& file, int progress) {
  std::ostringstream diagnostics;
  Preferences store = Preferences::open(file, diagnostics);
  for (long long writes = writesIn(store);;) {
    const int key = static_cast<int>(writes % kKeys);
    ++writes;
    store.setInt(keyName(key), expectedValue(writes, key));
    const char done = 1;
    if (::write(progress, &done, 1) != 1) ::_exit(EXIT_FAILURE);
  }
}

long long drain(int fd) {
  long long bytes = 0;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got > 0)
      bytes += got;
    else if (errno != EINTR)
      break;
  }
  return bytes;
}

int countTemporaries(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  int count = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    count += entry.path().filename().string().starts_with(prefix);
  }
  return count;
}

// Starts a writer, kills it after `delay` and returns how many writes it reported finished,
// or -1 when it stopped on its own.
long long writeThenKill(const fs::path& file, std::chrono::microseconds delay) {
  int progress[2];
  if (::pipe(progress) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(progress[0]);
    writeUntilKilled(file, progress[1]);
  }
  ::close(progress[1]);
  std::this_thread::sleep_for(delay);
  int status = 0;
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  const long long reported = drain(progress[0]);
  ::close(progress[0]);
  return child > 0 && WIFSIGNALED(status) ? reported : -1;
}

// What is wrong with the file after a kill, or empty. `writes` becomes the count it holds.
std::string inspect(const fs::path& file, long long& writes, long long reported) {
  std::ostringstream diagnostics;
  const Preferences store = Preferences::open(file, diagnostics);
  const long long found = writesIn(store);
  std::ostringstream anomaly;
  if (!diagnostics.str().empty()) anomaly << " said: " << diagnostics.str();
  for (int key = 0; key < kKeys; ++key) {
    if (store.getInt(keyName(key)) != expectedValue(found, key)) {
      anomaly << " " << keyName(key) << " out of step;";
    }
  }
  // The last write may land just before the kill, without time to report itself.
  if (found < writes + reported || found > writes + reported + 1) {
    anomaly << " holds " << found << " writes, expected " << writes + reported << " or one more;";
  }
  writes = found;
  return anomaly.str();
}

TEST(PrefsCrash, KilledWriterAlwaysLeavesAWholeFile) {
  const testing_support::TempFolder dir;
  const fs::path file = dir / "prefs.json";

  engine::Random random(20260101);
  long long writes = 0, reportedWrites = 0;
  int temporariesLeft = 0;
  std::vector<std::string> anomalies;
  for (int kill = 1; kill <= kKills; ++kill) {
    const auto delay = std::chrono::microseconds(random.range(0, kMostDelayMicroseconds + 1));
    const long long reported = writeThenKill(file, delay);
    if (reported < 0) {
      anomalies.push_back("kill " + std::to_string(kill) + ": the writer did not run until killed");
      continue;
    }
    reportedWrites += reported;
    temporariesLeft += countTemporaries(file);
    if (std::string anomaly = inspect(file, writes, reported); !anomaly.empty()) {
      anomalies.push_back("kill " + std::to_string(kill) + ":" + anomaly);
    }
  }

  std::cout << "prefs_crash_test: " << kKills << " kills, " << writes << " writes seen, "
            << reportedWrites << " of them reported before the kill, " << temporariesLeft
            << " interrupted temporary files, " << anomalies.size() << " anomalies\n";
  for (std::size_t i = 0; i < anomalies.size() && i < 10; ++i) ADD_FAILURE() << anomalies[i];
  EXPECT_TRUE(anomalies.empty());
}

}  // namespace
