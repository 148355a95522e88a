#pragma once
// What reaches the diagnostics sink while a test runs.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace testing_support {

/// Captures every message for its lifetime, then puts the previous sink back.
class LogCapture {
 public:
  LogCapture()
      : previous_(engine::setLogSink([this](engine::LogLevel level, std::string_view message) {
          messages.emplace_back(level, std::string(message));
        })) {}
  ~LogCapture() { engine::setLogSink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::pair<engine::LogLevel, std::string>> messages;

 private:
  engine::LogSink previous_;
};

}  // namespace testing_support
