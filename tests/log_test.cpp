/*
 * Checks that text streamed into a log line stream reaches the sink as one message per line,
 * without its newline.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"

namespace {

using testing_support::LogCapture;

TEST(Log, AStreamSendsEachLineAsOneMessageAndTheUnfinishedLastOneWhenItEnds) {
  LogCapture capture;
  {
    // The inner block ends the stream while the capture still listens, so the unfinished line
    // arrives as the third message.
    engine::LogLineStream stream(engine::LogLevel::error);
    stream << "prefs.json: damaged, set aside\n"
           << "second " << 2 << "\n";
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
