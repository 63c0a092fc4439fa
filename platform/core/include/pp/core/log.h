// Process-wide log with levels. Messages go to stderr (filtered by PEBBLE_PALS_LOG=debug|info|
// warning|error) and to every live LogCapture, so tests can assert on warnings and errors.
// Thread-safe: worker threads may log.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pp {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogEntry {
  LogLevel level;
  std::string text;
};

namespace log {

void Write(LogLevel level, std::string_view text);

template <class... A>
std::string Concat(const A&... parts) {
  std::ostringstream os;
  (os << ... << parts);
  return os.str();
}

template <class... A> void Debug(const A&... parts) { Write(LogLevel::Debug, Concat(parts...)); }
template <class... A> void Info(const A&... parts) { Write(LogLevel::Info, Concat(parts...)); }
template <class... A> void Warning(const A&... parts) { Write(LogLevel::Warning, Concat(parts...)); }
template <class... A> void Error(const A&... parts) { Write(LogLevel::Error, Concat(parts...)); }

/// Lowest level written to stderr (captures always see everything).
void SetStderrLevel(LogLevel level);
LogLevel StderrLevel();

}  // namespace log

/// Records every log entry written while it is alive (nested captures all record).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  /// True when an entry at `level` contains `fragment`.
  bool Contains(LogLevel level, std::string_view fragment) const;
  int Count(LogLevel level) const;
  void Clear();

 private:
  friend void log::Write(LogLevel, std::string_view);
  std::vector<LogEntry> entries_;
};

}  // namespace pp
