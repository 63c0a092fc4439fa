// Persistent key-value store of integers, floats and strings. Reads of absent keys return
// the caller's default. Changes are kept in memory and written by Save (the world saves at
// the end of every frame that changed something); the file is replaced atomically.
//
// File: JSON, {"format": "pebble-pals-preferences", "version": 1, "values": {key: {"int"|
// "float"|"string": value}}}. A file that cannot be read is kept aside under a new name,
// reported, and the store starts empty.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pp {

class Preferences {
 public:
  /// In memory only: Save does nothing.
  Preferences() = default;
  /// Backed by `file`; loads it now.
  explicit Preferences(std::filesystem::path file);

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  std::vector<std::string> Keys() const;

  /// Writes the file when there are unsaved changes. False (and logged) on failure; the
  /// changes stay pending.
  bool Save();
  bool dirty() const { return dirty_; }
  const std::filesystem::path& file() const { return file_; }
  /// Set when the file found at start could not be read and was kept aside.
  const std::optional<std::filesystem::path>& setAsidePath() const { return setAside_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();
  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  bool saveBlocked_ = false;  // the file could be neither read nor moved aside
  bool blockReported_ = false;
  std::optional<std::filesystem::path> setAside_;
};

}  // namespace pp
