/*
 * Queues tracked events in memory and lets one worker thread write them to a file and post them in
 * batches. Track serialises an event once and appends it; the worker then saves the whole queue,
 * uploads from its front and removes what the collector acknowledged. One mutex guards the queue
 * and the counters, and a second one guards the files. The worker holds neither the first mutex
 * during disk or network work nor both at once. Since state can change while it is released,
 * sequence numbers, change counters and atomic flags tell the worker whether its snapshot still
 * counts.
 */
#include "pp/analytics/client.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "http_post.h"
#include "pp/core/log.h"
#include "pp/storage/files.h"

namespace pp::analytics {
namespace fs = std::filesystem;
using json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Load refuses a file whose format or version differs from these two, so changing either makes
// existing queue files go aside as unreadable.
constexpr const char* kQueueFormat = "pebble-pals-analytics-queue";
constexpr int kQueueVersion = 1;
constexpr size_t kMaxTextBytes = 255;
constexpr size_t kMaxProperties = 64;
constexpr double kSaveRetrySeconds = 5.0;

// Compact output on one line. Invalid UTF-8 in a name or value is replaced instead of making dump
// throw, so a bad string from a caller cannot end in an exception inside Track.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Two lowercase digits per byte, high half first: the byte 0xa7 becomes "a7".
std::string RandomHex(size_t bytes) {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned b = device() & 0xffu;
    out += kDigits[b >> 4];
    out += kDigits[b & 0xfu];
  }
  return out;
}

/// A random (version 4) UUID: no part of it comes from the machine or the user.
std::string NewInstallId() {
  // 16 bytes give 32 digits, cut below into groups of 8, 4, 4, 4 and 12. Digit 12 is fixed to the
  // version, and digit 16 keeps two random bits while taking one of the variant values 8, 9, a or
  // b: 'e' is 14, 14 & 3 is 2, so it becomes 'a'.
  std::string h = RandomHex(16);
  h[12] = '4';
  h[16] = "89ab"[std::stoi(h.substr(16, 1), nullptr, 16) & 3];
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// Checks only the shape, 36 characters with dashes at the four group borders and hex digits
// elsewhere; the version and variant digits are not examined. The cast matters because isxdigit is
// undefined for negative char values.
bool LooksLikeInstallId(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

json ToJson(const Value& v) {
  return std::visit([](const auto& x) { return json(x); }, v);
}

// Accepts the four kinds a Value can hold. Null, arrays and nested objects give nullopt, which
// makes ParseEvent refuse the whole event.
std::optional<Value> FromJson(const json& j) {
  if (j.is_boolean()) return Value(j.get<bool>());
  if (j.is_number_integer()) return Value(j.get<int64_t>());
  if (j.is_number_float()) return Value(j.get<double>());
  if (j.is_string()) return Value(j.get<std::string>());
  return std::nullopt;
}

/// Why the event breaks the limits, or "" when it is fine.
std::string CheckEvent(std::string_view event, const Properties& props) {
  if (event.empty() || event.size() > kMaxTextBytes) return "event name is empty or too long";
  if (props.size() > kMaxProperties) return "too many properties";
  for (const auto& [k, v] : props) {
    if (k.empty() || k.size() > kMaxTextBytes) return "a property name is empty or too long";
    if (auto* s = std::get_if<std::string>(&v); s && s->size() > kMaxTextBytes)
      return "property '" + k + "' is too long";
    // JSON has no NaN or infinity, and the library would write null. ParseEvent refuses null, so a
    // single such number would make the next Load reject the entire queue file.
    if (auto* d = std::get_if<double>(&v); d && !std::isfinite(*d)) return "property '" + k + "' is not finite";
  }
  return {};
}

// Used both to validate events read from disk and to rebuild them for QueuedEvents. The contains
// checks must come first, because operator[] on a const object requires the key to exist.
std::optional<QueuedEvent> ParseEvent(const json& j) {
  if (!j.is_object() || !j.contains("event") || !j["event"].is_string() || !j.contains("properties") ||
      !j["properties"].is_object())
    return std::nullopt;
  QueuedEvent e;
  e.event = j["event"].get<std::string>();
  for (const auto& [k, v] : j["properties"].items()) {
    auto value = FromJson(v);
    if (!value) return std::nullopt;
    e.properties[k] = std::move(*value);
  }
  return e;
}

// An unset variable and an empty one look the same to the caller, so an empty variable does not
// override the settings file.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

// Fields are merged one by one: the URL may come from the file and the token from the environment.
// With both missing the result is a silent nullopt, the normal case without a setup; with just one
// of them a warning says which is absent.
std::optional<Endpoint> LoadEndpoint(const fs::path& dataFolder) {
  Endpoint e;
  const fs::path file = dataFolder / kSettingsFileName;
  std::string error;
  if (auto text = storage::ReadTextFile(file, &error, storage::kMaxSettingsFileBytes)) {
    try {
      const json doc = json::parse(*text);
      if (!doc.is_object()) throw std::runtime_error("not a JSON object");
      // Types are checked before any field is taken, so a file with one wrong field contributes
      // nothing.
      for (const char* key : {"endpoint", "token"}) {
        if (doc.contains(key) && !doc[key].is_string())
          throw std::runtime_error(std::string("'") + key + "' is not a string");
      }
      e.url = doc.value("endpoint", "");
      e.token = doc.value("token", "");
    } catch (const std::exception& ex) {
      // The user's own file: reported, never moved or rewritten.
      log::Error("analytics: cannot read ", file.string(), " (", ex.what(), "); ignoring it");
      e = {};
    }
  } else if (!error.empty()) {
    log::Error("analytics: ", error);
  }
  if (auto v = Env(kEndpointVariable); !v.empty()) e.url = v;
  if (auto v = Env(kTokenVariable); !v.empty()) e.token = v;
  if (e.url.empty() && e.token.empty()) return std::nullopt;
  if (e.url.empty() || e.token.empty()) {
    log::Warning("analytics: ", e.url.empty() ? "an endpoint" : "a project token",
                 " is missing from the settings; nothing will be sent");
    return std::nullopt;
  }
  return e;
}

struct Client::Impl {
  // Events are held as finished JSON text, so saving and posting only join strings. seq grows with
  // every entry and is not reused within a run. queuedAt uses the steady clock, so changing the
  // system time does not shift the batch delay.
  struct Entry {
    uint64_t seq;
    SteadyClock::time_point queuedAt;
    std::string json;  // one event object: {"event": ..., "properties": {...}}
  };

  ClientOptions options;
  fs::path queueFile;  // empty: not persisted
  fs::path optOutFile;
  // Set only in the constructor before the worker starts, which is why it can be read without the
  // mutex.
  std::string endpointUrl;  // empty: uploader off
  std::string token;
  detail::PostOptions postOptions;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<Entry> queue;
  uint64_t nextSeq = 1;
  std::string installId;
  Properties superProperties;
  bool optedOut = false;
  // Handed to PostJson by reference, so that setting it from another thread can end a running
  // post.
  std::atomic<bool> abortTransfer{false};  // opt-out or shutdown while a post is in flight
  // SaveNow checks this while holding only fileMutex, where reading the plain `optedOut` would be
  // a data race.
  std::atomic<bool> optedOutFlag{false};   // `optedOut`, readable without `mutex`
  std::atomic<uint64_t> forgotten{0};       // ForgetAll calls: a save of an older snapshot is dropped
  bool stopping = false;
  // A save is due whenever this differs from savedCount. Counting, rather than a dirty flag, keeps
  // a change made during a save from being lost: the save records only the count of its own
  // snapshot.
  uint64_t changeCount = 0;  // bumped by every change the queue file must show
  uint64_t savedCount = 0;
  SteadyClock::time_point saveNotBefore{};
  ClientStats stats;
  int failuresInRow = 0;
  SteadyClock::time_point uploadNotBefore{};
  // Seeded once per client from the system's random source; Track draws one number per event.
  std::mt19937_64 insertIds{std::random_device{}()};
  bool warnedDrop = false;

  // Taken only after `mutex` has been released. Keep that order: no path here holds both, so the
  // two cannot deadlock.
  std::mutex fileMutex;  // the queue file and the marker: the worker's save versus OptOut
  std::thread worker;

  void Load();
  // The caller holds `mutex`. The notification wakes the worker, which shares the condition
  // variable with callers of WaitUntilSaved.
  void MarkChanged() {
    ++changeCount;
    changed.notify_all();
  }
  std::string QueueText() const;  // caller holds `mutex`
  void WorkerLoop();
  void SaveNow(std::unique_lock<std::mutex>& lock);
  void UploadNow(std::unique_lock<std::mutex>& lock);
  void DeleteFilesForOptOut();
  void DeleteQueueFiles();  // caller holds `fileMutex`
};

// Runs from the constructor before the worker exists, so it takes no lock. Everything is parsed
// into locals and adopted only if the whole file is valid; one malformed event rejects all of it.
// A missing file leaves installId empty, and the constructor then creates one.
void Client::Impl::Load() {
  if (queueFile.empty()) return;
  storage::RemoveAbandonedTemporaries(queueFile);  // saves cut short by a crash
  std::string error;
  auto text = storage::ReadTextFile(queueFile, &error, storage::kMaxQueueFileBytes);
  if (!text && error.empty()) return;  // no queue yet
  std::string why = error;
  std::deque<Entry> loaded;
  std::string id;
  uint64_t dropped = 0;
  if (text) {
    try {
      const json doc = json::parse(*text);
      if (!doc.is_object() || doc.value("format", "") != kQueueFormat) {
        why = "not an analytics queue";
      } else if (doc.value("version", 0) != kQueueVersion) {
        why = "unsupported version";
      } else if (!doc.contains("installId") || !doc["installId"].is_string() ||
                 !LooksLikeInstallId(doc["installId"].get<std::string>())) {
        why = "no valid install id";
      } else if (!doc.contains("dropped") || !doc["dropped"].is_number_unsigned() || !doc.contains("events") ||
                 !doc["events"].is_array()) {
        why = "no event list";
      } else {
        id = doc["installId"].get<std::string>();
        dropped = doc["dropped"].get<uint64_t>();
        // Loaded events are due at once: their batch delay passed in an earlier run.
        const auto due = SteadyClock::now() - std::chrono::duration_cast<SteadyClock::duration>(
                                                  std::chrono::duration<double>(options.batchDelaySeconds));
        for (const auto& ev : doc["events"]) {
          if (!ParseEvent(ev)) throw std::runtime_error("a malformed event");
          loaded.push_back(Entry{nextSeq++, due, Dump(ev)});
        }
      }
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (why.empty()) {
    queue = std::move(loaded);
    // The limit may be lower than in the run that wrote the file. With 12 stored events and a
    // limit of 10, the two oldest go and the dropped count rises by 2.
    while (queue.size() > options.maxQueuedEvents) {
      queue.pop_front();
      ++dropped;
    }
    installId = std::move(id);
    stats.dropped = dropped;
    return;
  }
  std::string moveError;
  // Moving the file away first frees the name, so the next save cannot overwrite the unreadable
  // content.
  if (auto aside = storage::SetAside(queueFile, &moveError)) {
    log::Error("analytics: cannot read ", queueFile.string(), " (", why, "); kept it as ", aside->string(),
               " and started an empty queue");
  } else {
    log::Error("analytics: cannot read ", queueFile.string(), " (", why, ") and cannot keep it aside (", moveError,
               "); events of this run will not be saved");
    // An empty path turns persistence off: the worker skips saving, the destructor does not write,
    // and WaitUntilSaved returns true at once.
    queueFile.clear();  // never overwrite what we could not read
  }
}

std::string Client::Impl::QueueText() const {
  std::string out = Dump(
      json{{"format", kQueueFormat}, {"version", kQueueVersion}, {"installId", installId}, {"dropped", stats.dropped}});
  // Removes the closing brace, so the header object continues with ",\"events\":[" and is closed
  // again after the last event.
  out.pop_back();  // reopen the object to append the events without re-serialising them
  out += ",\"events\":[";
  for (size_t i = 0; i < queue.size(); ++i) {
    if (i) out += ",\n";
    out += queue[i].json;
  }
  out += "]}\n";
  return out;
}

// Enters and leaves with `lock` held but releases it for the disk write, so Track is not blocked
// meanwhile. The text, the change count and the generation are taken together under the lock and
// describe the same moment.
void Client::Impl::SaveNow(std::unique_lock<std::mutex>& lock) {
  const uint64_t count = changeCount;
  const std::string text = QueueText();
  const uint64_t generation = forgotten.load();
  lock.unlock();
  std::string error;
  bool ok = true;
  {
    // The checks and the write share this lock with the deletions. A deletion either waits for the
    // write and then removes the file, or has already raised its flag or counter, which the checks
    // below see.
    std::lock_guard files(fileMutex);
    // OptOut may have run since the snapshot: then the file must stay deleted.
    if (optedOutFlag.load())
      ok = false;
    else if (forgotten.load() != generation)  // ForgetAll since the snapshot: it must not come back
      ok = true;
    else
      ok = storage::AtomicReplaceFile(queueFile, text, &error);
  }
  lock.lock();
  // The skipped write was no failure, so nothing is logged and no retry is planned.
  if (optedOut) return;
  if (ok) {
    // ForgetAll may have raised savedCount during the write; max keeps this older count from
    // lowering it.
    savedCount = std::max(savedCount, count);
    ++stats.savedQueues;
  } else {
    log::Error("analytics: cannot save the queue: ", error);
    saveNotBefore = SteadyClock::now() + std::chrono::seconds(static_cast<int>(kSaveRetrySeconds));
  }
  changed.notify_all();
}

// Needs a non-empty queue and a batch limit of at least 1, since it reads entry n - 1; WorkerLoop
// and the constructor see to these. Events stay queued during the post and go only after an
// acknowledgement. A repeated post carries the same "$insert_id" values, because they are part of
// the stored text.
void Client::Impl::UploadNow(std::unique_lock<std::mutex>& lock) {
  const size_t n = std::min(queue.size(), options.maxBatchEvents);
  std::string body = Dump(json{{"token", token}, {"dropped", stats.dropped}});
  body.pop_back();
  body += ",\"events\":[";
  for (size_t i = 0; i < n; ++i) {
    if (i) body += ",";
    body += queue[i].json;
  }
  body += "]}";
  // Remembers the batch by its last number, not by its size. If 50 events were posted and Track
  // dropped 10 of them meanwhile, only the other 40 are removed and counted; newer events have
  // higher numbers and stay.
  const uint64_t lastSeq = queue[n - 1].seq;
  lock.unlock();
  std::string detail;
  const auto result = detail::PostJson(endpointUrl, body, postOptions, abortTransfer, &detail);
  lock.lock();
  // An aborted post is not a failure: no retry delay is set, and at shutdown the events remain
  // queued.
  if (result == detail::PostResult::Aborted || optedOut) return;
  if (result == detail::PostResult::Acknowledged) {
    // Events may have been dropped from the front while the post was in flight.
    uint64_t acked = 0;
    while (!queue.empty() && queue.front().seq <= lastSeq) {
      queue.pop_front();
      ++acked;
    }
    stats.acknowledged += acked;
    failuresInRow = 0;
    uploadNotBefore = {};
    // The shorter queue must reach the disk too, or the next run would post the acknowledged
    // events again.
    MarkChanged();
    return;
  }
  ++stats.failedPosts;
  ++failuresInRow;
  double wait;
  // With the defaults, the first four failures in a row wait 2, 4, 8 and 16 s, and the fifth
  // pauses for 600 s. Resetting the counter makes the delays start again at 2 s after the pause.
  if (failuresInRow >= options.maxAttempts) {
    failuresInRow = 0;
    wait = options.pauseAfterFailuresSeconds;
    log::Warning("analytics: upload failed (", detail, "); ", queue.size(), " events stay queued, next try in ", wait,
                 " s");
  } else {
    wait = std::min(options.maxRetrySeconds, options.firstRetrySeconds * std::pow(2.0, failuresInRow - 1));
    log::Debug("analytics: upload failed (", detail, "); retrying in ", wait, " s");
  }
  uploadNotBefore =
      SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(wait));
}

// Each pass saves first, then uploads, then sleeps until the earliest planned time or a
// notification. SaveNow and UploadNow release the lock, so each is followed by `continue` to look
// at the state afresh. After an opt-out neither branch applies and the thread sleeps until the
// destructor stops it.
void Client::Impl::WorkerLoop() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    const auto now = SteadyClock::now();
    auto wake = SteadyClock::time_point::max();
    if (!optedOut && !queueFile.empty() && changeCount != savedCount) {
      if (now >= saveNotBefore) {
        SaveNow(lock);
        continue;
      }
      // After a failed save the loop goes on to the upload check, so a full disk does not hold
      // back posting.
      wake = std::min(wake, saveNotBefore);
    }
    if (!optedOut && !endpointUrl.empty() && !queue.empty()) {
      auto due = queue.front().queuedAt + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(options.batchDelaySeconds));
      // A full batch skips the delay but not the backoff: uploadNotBefore is applied after this.
      // With the defaults, 3 events wait until the oldest is 5 s old, while 50 are due now.
      if (queue.size() >= options.maxBatchEvents) due = now;
      due = std::max(due, uploadNotBefore);
      if (now >= due) {
        UploadNow(lock);
        continue;
      }
      wake = std::min(wake, due);
    }
    if (wake == SteadyClock::time_point::max())
      changed.wait(lock);
    else
      changed.wait_until(lock, wake);
  }
}

// The marker is written before the queue is deleted. If the process ends in between, the next
// constructor finds the marker and completes the deletion. An existing marker is left as it is.
void Client::Impl::DeleteFilesForOptOut() {
  std::lock_guard files(fileMutex);
  std::string error;
  std::error_code exists;
  if (!optOutFile.empty() && !fs::exists(optOutFile, exists) &&
      !storage::AtomicReplaceFile(optOutFile, "Usage tracking was switched off on this machine.\n", &error))
    log::Error("analytics: cannot record the opt-out: ", error);
  DeleteQueueFiles();
}

void Client::Impl::DeleteQueueFiles() {
  std::string error;
  if (options.dataFolder.empty()) return;
  // Built from the folder rather than taken from queueFile, which Load clears when it cannot move
  // an unreadable file.
  const fs::path queue = options.dataFolder / kQueueFileName;
  if (!storage::DeleteFile(queue, &error)) log::Error("analytics: cannot delete the queue: ", error);
  // Copies of the queue go too: ones kept aside as unreadable and temporaries of saves cut short.
  storage::RemoveAbandonedTemporaries(queue);
  const std::string asidePrefix = std::string(kQueueFileName) + ".unreadable-";
  std::error_code ec;
  for (fs::directory_iterator it(options.dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
    // rfind from position 0 matches only at the start of the name, so other files in the folder
    // are left alone.
    if (it->path().filename().string().rfind(asidePrefix, 0) != 0) continue;
    if (!storage::DeleteFile(it->path(), &error)) log::Error("analytics: cannot delete a queue copy: ", error);
  }
}

// The order matters: the opt-out check comes before Load, so an opted-out start never reads the
// queue, and the worker starts last, once the fields it uses without a lock are set.
Client::Client(ClientOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.options = std::move(options);
  // Zero limits would break the loops: an event would be dropped as soon as it was queued, and
  // UploadNow would read before the first entry.
  d.options.maxQueuedEvents = std::max<size_t>(1, d.options.maxQueuedEvents);
  d.options.maxBatchEvents = std::max<size_t>(1, d.options.maxBatchEvents);
  d.options.maxAttempts = std::max(1, d.options.maxAttempts);
  if (!d.options.dataFolder.empty()) {
    d.queueFile = d.options.dataFolder / kQueueFileName;
    d.optOutFile = d.options.dataFolder / kOptOutFileName;
  }
  std::error_code markerError;
  d.optedOut = d.options.optedOut || (!d.optOutFile.empty() && fs::exists(d.optOutFile, markerError));
  if (d.optedOut) {
    d.abortTransfer = true;
    d.optedOutFlag = true;
    d.DeleteFilesForOptOut();  // also finishes an opt-out that could not delete the queue
    return;                    // no worker, no uploader: nothing will ever be queued
  }
  d.Load();
  if (d.installId.empty()) {
    d.installId = NewInstallId();
    // Gets the new id written even if no event follows, so the next run finds the same one.
    d.MarkChanged();
  }
  if (d.options.endpoint) {
    std::string why, printable;
    if (d.options.endpoint->token.empty()) {
      log::Warning("analytics: no project token; nothing will be sent");
    } else if (!detail::CheckEndpointUrl(d.options.endpoint->url, d.options.allowPlainHttpToLoopback, &why,
                                         &printable)) {
      log::Error("analytics: ", why, "; nothing will be sent");
    } else {
      d.endpointUrl = d.options.endpoint->url;
      d.token = d.options.endpoint->token;
      d.postOptions = {d.options.allowPlainHttpToLoopback, d.options.connectTimeoutSeconds,
                       d.options.requestTimeoutSeconds};
      log::Info("analytics: events go to ", printable);
    }
  }
  d.worker = std::thread([&d] { d.WorkerLoop(); });
}

// Stops the worker before touching the file, so no save can run alongside the last one. That save
// covers changes the worker had not written yet and is tried even while a retry delay is running.
Client::~Client() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.mutex);
    d.stopping = true;
    d.abortTransfer = true;  // do not hold up the exit for the network
    d.changed.notify_all();
  }
  if (d.worker.joinable()) d.worker.join();
  std::unique_lock lock(d.mutex);
  if (!d.optedOut && !d.queueFile.empty() && d.changeCount != d.savedCount) {
    const std::string text = d.QueueText();
    std::string error;
    if (!storage::AtomicReplaceFile(d.queueFile, text, &error)) log::Error("analytics: cannot save the queue: ", error);
  }
}

// Later writes win when the properties are merged: a super-property "level" of 1 and an argument
// of 2 give 2. The event is serialised here, so a later Register does not change events already
// queued.
void Client::Track(std::string_view event, const Properties& properties) {
  Impl& d = *impl_;
  std::lock_guard lock(d.mutex);
  if (d.optedOut) return;
  if (auto why = CheckEvent(event, properties); !why.empty()) {
    log::Warning("analytics: event '", event.substr(0, 64), "' not tracked: ", why);
    return;
  }
  json props = json::object();
  for (const auto& [k, v] : d.superProperties) props[k] = ToJson(v);
  for (const auto& [k, v] : properties) props[k] = ToJson(v);
  // The client's own properties, which callers cannot replace.
  props["distinct_id"] = d.installId;
  props["time"] =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string insertId;
  // Turns one 64-bit number into 16 hex digits, lowest four bits first.
  for (uint64_t r = d.insertIds(), i = 0; i < 16; ++i, r >>= 4) insertId += kDigits[r & 0xf];
  props["$insert_id"] = insertId;
  d.queue.push_back(Impl::Entry{d.nextSeq++, SteadyClock::now(), Dump(json{{"event", event}, {"properties", props}})});
  // The dropped entry may belong to a batch being posted; UploadNow allows for that. The warning
  // appears once per run, while every drop is counted.
  while (d.queue.size() > d.options.maxQueuedEvents) {
    d.queue.pop_front();
    ++d.stats.dropped;
    if (!d.warnedDrop) {
      d.warnedDrop = true;
      log::Warning("analytics: the queue is full (", d.options.maxQueuedEvents, " events); dropping the oldest");
    }
  }
  d.MarkChanged();
}

// One bad entry refuses the whole set. Accepted entries are merged by name with the earlier ones
// and are kept in memory only, so each run has to register them again.
void Client::Register(const Properties& superProperties) {
  Impl& d = *impl_;
  std::lock_guard lock(d.mutex);
  if (d.optedOut) return;
  if (auto why = CheckEvent("super-properties", superProperties); !why.empty()) {
    log::Warning("analytics: super-properties not registered: ", why);
    return;
  }
  for (const auto& [k, v] : superProperties) d.superProperties[k] = v;
}

void Client::OptOut() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.mutex);
    if (d.optedOut) return;
    d.optedOut = true;
    // Raised before DeleteFilesForOptOut takes the file lock, so a save that gets that lock
    // afterwards sees it and writes nothing.
    d.optedOutFlag = true;
    d.abortTransfer = true;
    d.queue.clear();
    d.installId.clear();
    d.superProperties.clear();
    d.changed.notify_all();
  }
  d.DeleteFilesForOptOut();
  log::Info("analytics: tracking switched off; the local queue was deleted");
}

// nextSeq is not reset: if a post was in flight, its acknowledgement covers only the older numbers
// and cannot remove events tracked after this call.
void Client::ForgetAll() {
  Impl& d = *impl_;
  {
    std::lock_guard lock(d.mutex);
    d.queue.clear();
    d.stats.dropped = 0;
    d.stats.queued = 0;
    d.savedCount = d.changeCount;  // nothing left to save
    // Marks a snapshot the worker may already hold as outdated, so SaveNow drops it instead of
    // writing the deleted events back.
    ++d.forgotten;
    if (!d.optedOut) d.installId = NewInstallId();
  }
  std::lock_guard files(d.fileMutex);
  d.DeleteQueueFiles();
  log::Info("analytics: the local queue and the install id were deleted");
}

bool Client::optedOut() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->optedOut;
}

bool Client::uploaderEnabled() const { return !impl_->endpointUrl.empty(); }

std::string Client::installId() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->installId;
}

ClientStats Client::stats() const {
  std::lock_guard lock(impl_->mutex);
  ClientStats s = impl_->stats;
  // The stored field is not kept up to date; the length is read from the queue at each call.
  s.queued = impl_->queue.size();
  return s;
}

// Rebuilds the events from their stored text, so the result is a copy that includes the properties
// added by Track.
std::vector<QueuedEvent> Client::QueuedEvents() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<QueuedEvent> out;
  for (const auto& e : impl_->queue)
    if (auto parsed = ParseEvent(json::parse(e.json))) out.push_back(std::move(*parsed));
  return out;
}

bool Client::WaitUntilSaved(double timeoutSeconds) const {
  const Impl& d = *impl_;
  std::unique_lock lock(d.mutex);
  if (d.optedOut || d.queueFile.empty()) return true;
  // Fixed at the call, so events tracked while waiting do not prolong it. The result is false if
  // the time runs out first, for example while saves keep failing.
  const uint64_t target = d.changeCount;
  return d.changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                            [&] { return d.savedCount >= target; });
}

}  // namespace pp::analytics
