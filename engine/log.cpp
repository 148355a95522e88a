/*
 * Hands each message to the installed sink, or to stderr when none is set, under one mutex.
 * LogLineStream gathers characters until a newline and passes the line to log(); its destructor
 * sends an unfinished one.
 */
#include "engine/log.h"

#include <iostream>
#include <mutex>
#include <string>

namespace engine {
namespace {

// The sink and the lock that keeps two threads' messages whole. Function-local so that logging
// works from static initialisers and during exit.
struct LogState {
  std::mutex mutex;
  LogSink sink;
};

LogState& state() {
  static LogState instance;
  return instance;
}

void toStderr(LogLevel, std::string_view message) {
  std::cerr << "ironwake: " << message << '\n';
}

}  // namespace

void log(LogLevel level, std::string_view message) {
  auto& s = state();
  // The sink runs under this lock, so it must not call log() or setLogSink() itself: the mutex is
  // not recursive.
  std::lock_guard lock(s.mutex);
  if (s.sink) {
    s.sink(level, message);
  } else {
    toStderr(level, message);
  }
}

LogSink setLogSink(LogSink sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::swap(s.sink, sink);
  return sink;
}

// The base is built before buffer_, so it starts with no buffer; rdbuf then attaches it and clears
// the error state that a null buffer sets.
LogLineStream::LogLineStream(LogLevel level) : std::ostream(nullptr), buffer_(level) {
  rdbuf(&buffer_);
}

LogLineStream::~LogLineStream() {
  buffer_.sendPending();
}

void LogLineStream::LineBuffer::sendPending() {
  if (!pending_.empty()) log(level_, pending_);
  pending_.clear();
}

LogLineStream::LineBuffer::int_type LogLineStream::LineBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    log(level_, pending_);
    pending_.clear();
  } else {
    pending_ += ch;
  }
  return c;
}

std::streamsize LogLineStream::LineBuffer::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
  return count;
}

}  // namespace engine
