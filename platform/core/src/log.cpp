/*
 * Sends each message to the live captures and, if its level is high enough, to stderr. One mutex
 * guards both the list of captures and their entries, so messages may come from several threads
 * while a capture is read. A capture receives messages from its construction until its
 * destruction.
 */
#include "pp/core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pp {
namespace {

// Function-local statics are built on first use, so logging also works during the static
// initialisation of other source files.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> c;
  return c;
}

// An unset or unrecognised value gives Info. The environment is read once, when the level is first
// needed.
LogLevel InitialLevel() {
  const char* v = std::getenv("PEBBLE_PALS_LOG");
  if (!v) return LogLevel::Info;
  if (std::strcmp(v, "debug") == 0) return LogLevel::Debug;
  if (std::strcmp(v, "warning") == 0) return LogLevel::Warning;
  if (std::strcmp(v, "error") == 0) return LogLevel::Error;
  return LogLevel::Info;
}

std::atomic<int>& Level() {
  static std::atomic<int> level{static_cast<int>(InitialLevel())};
  return level;
}

const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

namespace log {

void Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(Mutex());
  // Captures are filled before the threshold test, so they also hold messages that stderr leaves
  // out.
  for (LogCapture* c : Captures()) c->entries_.push_back({level, std::string(text)});
  if (static_cast<int>(level) >= Level().load()) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  }
}

void SetStderrLevel(LogLevel level) { Level().store(static_cast<int>(level)); }
LogLevel StderrLevel() { return static_cast<LogLevel>(Level().load()); }

}  // namespace log

LogCapture::LogCapture() {
  std::lock_guard lock(Mutex());
  Captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(Mutex());
  std::erase(Captures(), this);
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(Mutex());
  // Returns a copy made under the lock, so later writes do not disturb the caller's list.
  return entries_;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(Mutex());
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.text.find(fragment) != std::string::npos;
  });
}

int LogCapture::Count(LogLevel level) const {
  std::lock_guard lock(Mutex());
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

void LogCapture::Clear() {
  std::lock_guard lock(Mutex());
  entries_.clear();
}

}  // namespace pp
