#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Captures what reaches the sink for the length of a test, then puts the previous sink back.
class LogCapture {
 public:
  LogCapture()
      : previous_(engine::setLogSink([this](engine::LogLevel level, std::string_view message) {
          messages.emplace_back(level, std::string(message));
        })) {}
  ~LogCapture() { engine::setLogSink(std::move(previous_)); }
  std::vector<std::pair<engine::LogLevel, std::string>> messages;

 private:
  engine::LogSink previous_;
};

TEST(Log, AStreamSendsEachLineAsOneMessageAndTheUnfinishedLastOneWhenItEnds) {
  LogCapture capture;
  {
    engine::LogLineStream stream(engine::LogLevel::error);
    stream << "prefs.json: damaged, set aside\n" << "second " << 2 << "\n";
    EXPECT_EQ(capture.messages.size(), 2u);
    stream << "no newline";
  }
  ASSERT_EQ(capture.messages.size(), 3u);
  EXPECT_EQ(capture.messages[0].second, "prefs.json: damaged, set aside");
  EXPECT_EQ(capture.messages[1].second, "second 2");
  EXPECT_EQ(capture.messages[2].second, "no newline");
  EXPECT_EQ(capture.messages[2].first, engine::LogLevel::error);
}

}  // namespace
