#pragma once
// The one place diagnostics go. Every message the game has for a person who runs it (a damaged
// save set aside, a picture that cannot be read, a bad scene file) goes through log(); where it
// lands is the sink's business: stderr by default, SDL_Log (logcat on Android) in a window,
// a capture in tests.
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { info, warning, error };

/// Receives one whole message, without a trailing newline.
using LogSink = std::function<void(LogLevel, std::string_view message)>;

/// Sends one message to the sink. Any thread; messages never interleave.
void log(LogLevel level, std::string_view message);

/// Replaces the sink (an empty one restores stderr) and returns the one it replaces, so that a
/// test or a backend can put it back when it ends.
LogSink setLogSink(LogSink sink);

/// A stream for readers that report on a std::ostream: each line written to it becomes one
/// message at `level`. A last line without a newline is sent when the stream ends.
class LogLineStream : public std::ostream {
 public:
  explicit LogLineStream(LogLevel level = LogLevel::warning);
  ~LogLineStream() override;

 private:
  // Unbuffered: each character arrives at once, so a line is sent the moment it ends.
  class LineBuffer : public std::streambuf {
   public:
    explicit LineBuffer(LogLevel level) : level_(level) {}
    void sendPending();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

   private:
    LogLevel level_;
    std::string pending_;
  };
  LineBuffer buffer_;
};

}  // namespace engine
