/*
 * Keeps typed key-value settings in memory and mirrors them to one JSON file. The constructor
 * loads the file; getters and setters then work on the map alone, and a setter marks it dirty for
 * a later Save() to write. A file that cannot be read is moved aside or, if that fails, saving
 * stays blocked for the life of the object, so the old contents are not overwritten.
 */
#include "pp/core/preferences.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "pp/core/log.h"
#include "pp/storage/files.h"

namespace pp {
namespace {
constexpr const char* kFormat = "pebble-pals-preferences";
constexpr int kVersion = 1;
}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void Preferences::Load() {
  // A save cut short by a crash leaves its temporary file behind; the file itself is whole.
  storage::RemoveAbandonedTemporaries(file_);
  std::string error;
  auto text = storage::ReadTextFile(file_, &error, storage::kMaxSettingsFileBytes);
  std::string why;
  std::map<std::string, Value, std::less<>> loaded;
  // No text together with an empty error means the file does not exist: an ordinary first run that
  // starts with no values.
  if (!text && error.empty()) return;  // no file yet
  try {
    if (!text) throw std::runtime_error(error);  // there but unreadable: never write over it
    const auto doc = nlohmann::json::parse(*text);
    if (!doc.is_object() || doc.value("format", "") != kFormat) {
      why = "not a preferences file";
    } else if (doc.value("version", 0) != kVersion) {
      why = "unsupported version";
    } else if (!doc.contains("values") || !doc["values"].is_object()) {
      why = "no values";
    } else {
      for (const auto& [key, v] : doc["values"].items()) {
        // Each value is an object with one member that names its type, such as {"int": 3}, so a
        // float 2.0 cannot come back as an int.
        if (!v.is_object() || v.size() != 1) throw std::runtime_error("bad entry '" + key + "'");
        if (v.contains("int") && v["int"].is_number_integer()) {
          loaded[key] = static_cast<int>(v["int"].get<int64_t>());
        } else if (v.contains("float") && v["float"].is_number()) {
          loaded[key] = v["float"].get<float>();
        } else if (v.contains("float") && v["float"].is_null()) {
          // Infinities are written as null too, so a stored infinity comes back as NaN.
          loaded[key] = std::numeric_limits<float>::quiet_NaN();  // JSON has no NaN or infinity
        } else if (v.contains("string") && v["string"].is_string()) {
          loaded[key] = v["string"].get<std::string>();
        } else {
          throw std::runtime_error("bad entry '" + key + "'");
        }
      }
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  // Entries were gathered in a local map, so one bad entry rejects the whole file instead of
  // leaving values_ half filled.
  if (why.empty()) {
    values_ = std::move(loaded);
    return;
  }
  std::string moveError;
  setAside_ = storage::SetAside(file_, &moveError);
  if (setAside_) {
    log::Error("preferences: cannot read ", file_.string(), " (", why, "); kept it as ", setAside_->string(),
               " and started with defaults");
  } else {
    log::Error("preferences: cannot read ", file_.string(), " (", why, ") and cannot keep it aside (", moveError,
               "); started with defaults and will not overwrite it");
    saveBlocked_ = true;  // never overwrite what we could not read
  }
}

// A key stored under another type counts as missing: GetInt on a float 3.0 returns the fallback,
// with no conversion.
int Preferences::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(fallback);
}

void Preferences::SetInt(std::string_view key, int value) {
  values_[std::string(key)] = value;
  dirty_ = true;
}
void Preferences::SetFloat(std::string_view key, float value) {
  values_[std::string(key)] = value;
  dirty_ = true;
}
void Preferences::SetString(std::string_view key, std::string_view value) {
  values_[std::string(key)] = std::string(value);
  dirty_ = true;
}
bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
// Removing an unknown key leaves dirty_ as it was and so causes no write.
void Preferences::DeleteKey(std::string_view key) {
  if (auto it = values_.find(key); it != values_.end()) {
    values_.erase(it);
    dirty_ = true;
  }
}
void Preferences::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

std::vector<std::string> Preferences::Keys() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

bool Preferences::Save() {
  if (!dirty_) return true;
  if (file_.empty()) {  // an in-memory store
    dirty_ = false;
    return true;
  }
  // dirty_ stays set here, and World calls Save() at the end of each frame while it is set, so
  // blockReported_ holds the log to one message.
  if (saveBlocked_) {
    if (!blockReported_) log::Error("preferences: changes are not saved: ", file_.string(), " could not be read");
    blockReported_ = true;
    return false;
  }
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [k, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) values[k] = {{"int", *i}};
    else if (auto* f = std::get_if<float>(&v)) values[k] = {{"float", *f}};
    else values[k] = {{"string", std::get<std::string>(v)}};
  }
  const nlohmann::json doc = {{"format", kFormat}, {"version", kVersion}, {"values", values}};
  std::string error;
  // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
  // would throw and abandon the save.
  if (!storage::AtomicReplaceFile(file_, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &error)) {
    log::Error("preferences: cannot save: ", error);
    return false;
  }
  // Cleared only after a successful write, so a failed save is tried again on the next call.
  dirty_ = false;
  return true;
}

}  // namespace pp
