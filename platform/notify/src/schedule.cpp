/*
 * Keeps the reminder schedule in memory and converts it to and from a versioned JSON file. Loading
 * goes from text through parsing to strict validation, and a single bad entry rejects the whole
 * file. Changes touch memory only until Commit writes the file and then hands the schedule to the
 * waker, in that order. Notifications stay sorted by id from load onwards, which the insertion
 * search depends on.
 */
#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "pp/core/log.h"
#include "pp/notify/notify.h"
#include "pp/storage/files.h"

namespace pp::notify {
namespace {

using nlohmann::json;
// Written to each file and required on load; raising it makes Parse reject files with the earlier
// number.
constexpr int kFormatVersion = 1;
// Counted in bytes, so text outside ASCII reaches the limit with fewer characters.
constexpr size_t kMaxText = 4096;
constexpr size_t kMaxEntries = 1000;

// On failure why names the key, and out may already hold the overlong text, so callers must drop
// the object.
bool ReadString(const json& obj, const char* key, std::string& out, std::string& why) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) {
    why = std::string("\"") + key + "\" is missing or not text";
    return false;
  }
  out = it->get<std::string>();
  if (out.size() > kMaxText) {
    why = std::string("\"") + key + "\" is too long";
    return false;
  }
  return true;
}

bool ReadInt(const json& obj, const char* key, int64_t lo, int64_t hi, int64_t& out, std::string& why) {
  auto it = obj.find(key);
  // A number written as 3.0 is a float to the JSON library and is refused here, as is a quoted
  // "3".
  if (it == obj.end() || !it->is_number_integer()) {
    why = std::string("\"") + key + "\" is missing or not a whole number";
    return false;
  }
  out = it->get<int64_t>();
  if (out < lo || out > hi) {
    why = std::string("\"") + key + "\" is out of range";
    return false;
  }
  return true;
}

// Returns a schedule only when every entry passes. The returns use the comma operator: why is set
// first, then nullopt is returned.
std::optional<Schedule> Parse(const json& doc, std::string& why) {
  if (!doc.is_object()) return why = "not a JSON object", std::nullopt;
  int64_t version = 0;
  // The wide range lets a version such as 2 reach the next check and be reported as unknown rather
  // than out of range.
  if (!ReadInt(doc, "version", 1, 1000, version, why)) return std::nullopt;
  if (version != kFormatVersion) return why = "unknown version " + std::to_string(version), std::nullopt;
  auto ch = doc.find("channels");
  auto no = doc.find("notifications");
  if (ch == doc.end() || !ch->is_array() || no == doc.end() || !no->is_array())
    return why = "\"channels\" and \"notifications\" must be lists", std::nullopt;
  if (ch->size() > kMaxEntries || no->size() > kMaxEntries) return why = "too many entries", std::nullopt;
  Schedule s;
  for (const json& c : *ch) {
    if (!c.is_object()) return why = "a channel is not an object", std::nullopt;
    Channel channel;
    int64_t importance = 0;
    // The || chain stops at the first failing field, so why describes that one.
    if (!ReadString(c, "id", channel.id, why) || !ReadString(c, "name", channel.name, why) ||
        !ReadString(c, "description", channel.description, why) ||
        !ReadInt(c, "importance", 0, 5, importance, why))
      return std::nullopt;
    channel.importance = static_cast<int>(importance);
    s.channels.push_back(std::move(channel));
  }
  for (const json& n : *no) {
    if (!n.is_object()) return why = "a notification is not an object", std::nullopt;
    Notification note;
    int64_t id = 0;
    // The id limit of 2^30 fits in int, which keeps the later narrowing cast lossless. fireTime is
    // stored as 64 bits and needs no cast.
    if (!ReadInt(n, "id", 0, 1 << 30, id, why) || !ReadInt(n, "fireTime", 0, int64_t{1} << 40, note.fireTime, why) ||
        !ReadString(n, "title", note.title, why) || !ReadString(n, "text", note.text, why) ||
        !ReadString(n, "smallIcon", note.smallIcon, why) || !ReadString(n, "largeIcon", note.largeIcon, why) ||
        !ReadString(n, "channel", note.channel, why))
      return std::nullopt;
    note.id = static_cast<int>(id);
    s.notifications.push_back(std::move(note));
  }
  // File order is not trusted to be sorted, as Add runs a binary search on this list.
  std::sort(s.notifications.begin(), s.notifications.end(),
            [](const Notification& a, const Notification& b) { return a.id < b.id; });
  // Sorting puts equal ids side by side, so comparing neighbours finds every duplicate.
  for (size_t i = 1; i < s.notifications.size(); ++i)
    if (s.notifications[i].id == s.notifications[i - 1].id)
      return why = "id " + std::to_string(s.notifications[i].id) + " is listed twice", std::nullopt;
  return s;
}

}  // namespace

std::string ScheduleToJson(const Schedule& schedule) {
  json doc = {{"version", kFormatVersion}, {"channels", json::array()}, {"notifications", json::array()}};
  for (const Channel& c : schedule.channels)
    doc["channels"].push_back(
        {{"id", c.id}, {"name", c.name}, {"description", c.description}, {"importance", c.importance}});
  // "local" is there for people reading the file; Parse ignores it and takes fireTime alone.
  for (const Notification& n : schedule.notifications)
    doc["notifications"].push_back({{"id", n.id},
                                    {"fireTime", n.fireTime},
                                    {"local", LocalTimeText(n.fireTime)},
                                    {"title", n.title},
                                    {"text", n.text},
                                    {"smallIcon", n.smallIcon},
                                    {"largeIcon", n.largeIcon},
                                    {"channel", n.channel}});
  return doc.dump(2) + "\n";
}

std::optional<Schedule> LoadSchedule(const std::filesystem::path& file, std::string* error) {
  std::string readError;
  auto text = storage::ReadTextFile(file, &readError, storage::kMaxSettingsFileBytes);
  if (!text) {
    // No text and no error message means the file does not exist, which is a valid empty schedule,
    // as on a first start.
    if (readError.empty()) return Schedule{};
    if (error) *error = readError;
    return std::nullopt;
  }
  std::string why;
  // The false argument turns off exceptions; bad syntax yields a discarded value, tested below.
  json doc = json::parse(*text, nullptr, false);
  std::optional<Schedule> s;
  if (doc.is_discarded())
    why = "not valid JSON";
  else
    s = Parse(doc, why);
  if (!s && error) *error = file.string() + ": " + why;
  return s;
}

bool SaveSchedule(const std::filesystem::path& file, const Schedule& schedule, std::string* error) {
  std::string warning;
  // A warning from the replacement does not make the save fail; it is logged and the result is
  // still true.
  if (!storage::AtomicReplaceFile(file, ScheduleToJson(schedule), error, &warning)) return false;
  if (!warning.empty()) log::Warning("reminders: ", warning);
  return true;
}

std::string LocalTimeText(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // Uses the time zone of the running process, so the same fireTime can read differently after a
  // zone change. localtime_r fills the local tm instead of a shared static one.
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::filesystem::path IconFile(std::string_view iconId) {
  if (iconId.empty()) return {};
  std::filesystem::path p(iconId);
  if (p.is_absolute()) return p;
  // These two ids are the only symbolic ones recognised; both give the same logo, and other
  // relative names give an empty path.
  if (iconId == "pp_small_icon_id" || iconId == "pp_large_icon_id")
    return storage::AssetsFolder() / "logo" / "pebble_pals_logo.svg";
  return {};
}

LocalNotifications::LocalNotifications(std::filesystem::path dataFolder, Waker* waker)
    : file_(std::move(dataFolder) / kScheduleFileName), waker_(waker) {
  std::string error;
  if (auto s = LoadSchedule(file_, &error)) {
    // Covers the missing file too, since that loads as an empty schedule.
    schedule_ = std::move(*s);
    return;
  }
  log::Error("reminders: the schedule could not be read (", error, "); starting with an empty one");
  std::string asideError;
  // Moving the damaged file away now keeps its content from being replaced by the next Commit.
  if (auto aside = storage::SetAside(file_, &asideError))
    log::Warning("reminders: the unreadable schedule was kept as ", aside->string());
  else if (!asideError.empty())
    log::Warning("reminders: ", asideError);
}

void LocalNotifications::RegisterChannel(const Channel& channel) {
  // Channels are matched by id and updated in place, so they keep their order and an id is not
  // added twice.
  for (Channel& c : schedule_.channels)
    if (c.id == channel.id) {
      c = channel;
      return;
    }
  schedule_.channels.push_back(channel);
}

void LocalNotifications::Add(const Notification& notification) {
  auto& list = schedule_.notifications;
  // Finds the first entry whose id is not smaller. With ids 1, 3, 5, adding 3 overwrites that
  // entry, while adding 4 inserts before 5 and keeps the order.
  auto it = std::lower_bound(list.begin(), list.end(), notification.id,
                             [](const Notification& n, int id) { return n.id < id; });
  if (it != list.end() && it->id == notification.id)
    *it = notification;
  else
    list.insert(it, notification);
}

// Channels stay registered. The stored file and the wake-ups keep the old reminders until Commit
// runs.
void LocalNotifications::CancelAll() { schedule_.notifications.clear(); }

bool LocalNotifications::Commit() {
  std::string error;
  std::string folderError;
  // The folder must exist before the file can be written. If either step fails, the waker is not
  // called, so wake-ups never get ahead of the stored schedule.
  if (!storage::EnsureFolder(file_.parent_path(), &folderError) || !SaveSchedule(file_, schedule_, &error)) {
    // folderError is filled only by the folder step; when it is empty, the cause lies in the save.
    log::Error("reminders: the schedule could not be stored: ", folderError.empty() ? error : folderError);
    return false;
  }
  // A failed Sync is only a warning, and the result stays true because the schedule is already
  // stored.
  if (waker_ && !waker_->Sync(schedule_, &error))
    log::Warning("reminders: stored, but no wake-ups could be set up (", error,
                 "); reminders will fire only while the reminder daemon runs");
  return true;
}

}  // namespace pp::notify
