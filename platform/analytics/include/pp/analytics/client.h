// Analytics client: tracks named events with properties, registers super-properties that go
// with every event, and opts out for good.
//
// Events are kept in a bounded queue in the data folder ("analytics-queue.json", replaced
// atomically, oldest events dropped and counted when full) until the collector acknowledges
// them. An uploader on one worker thread posts them as JSON batches to the configured
// endpoint with bounded retries and backoff. Without an endpoint and a project token nothing
// is sent and no connection is ever opened; the events only wait in the queue. There is no
// built-in endpoint or token.
//
// Privacy: the only identifier is an anonymous random install id made on this machine (not
// derived from the hardware, the user or the network). The client adds nothing else about the
// device. OptOut deletes the queue and the install id, writes the marker "analytics-opted-out"
// and from then on (also after restarts) nothing is queued or sent.
//
// Thread use: Track, Register and OptOut are called from the frame loop and never wait for
// the disk or the network; writing the queue and uploading happen on the worker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pp/core/world.h"

namespace pp::analytics {

using Value = std::variant<bool, int64_t, double, std::string>;
using Properties = std::map<std::string, Value, std::less<>>;

/// Where batches go. The token is a secret: it is sent inside the batch, never logged.
struct Endpoint {
  std::string url;
  std::string token;
};

/// File in the data folder that may hold {"endpoint": "https://...", "token": "..."}.
inline constexpr const char* kSettingsFileName = "analytics-settings.json";
inline constexpr const char* kQueueFileName = "analytics-queue.json";
inline constexpr const char* kOptOutFileName = "analytics-opted-out";
/// Environment variables that override the settings file, field by field.
inline constexpr const char* kEndpointVariable = "PEBBLE_PALS_ANALYTICS_ENDPOINT";
inline constexpr const char* kTokenVariable = "PEBBLE_PALS_ANALYTICS_TOKEN";

/// The endpoint from the environment and the settings file; nullopt (and nothing sent) when
/// either the endpoint or the token is missing. A settings file that cannot be read is
/// reported and left as it is.
std::optional<Endpoint> LoadEndpoint(const std::filesystem::path& dataFolder);

struct ClientOptions {
  /// Holds the queue and the opt-out marker. Empty: in memory only (tests).
  std::filesystem::path dataFolder;
  /// nullopt: nothing is sent and no connection is opened.
  std::optional<Endpoint> endpoint;
  /// Start opted out (the stored "OptOutTracking" choice); same effect as calling OptOut.
  bool optedOut = false;
  /// Production requires https://. Tests may post plain HTTP to 127.0.0.1, ::1 or localhost.
  bool allowPlainHttpToLoopback = false;

  size_t maxQueuedEvents = 10000;
  size_t maxBatchEvents = 50;
  /// A batch waits this long after its oldest event so that events travel together; a full
  /// batch goes at once.
  double batchDelaySeconds = 5.0;
  /// Failed posts in a row before the uploader pauses; delays between them double from
  /// `firstRetrySeconds` up to `maxRetrySeconds`.
  int maxAttempts = 5;
  double firstRetrySeconds = 2.0;
  double maxRetrySeconds = 60.0;
  double pauseAfterFailuresSeconds = 600.0;
  double connectTimeoutSeconds = 10.0;
  double requestTimeoutSeconds = 30.0;
};

struct QueuedEvent {
  std::string event;
  Properties properties;  // super-properties and the client's own ("distinct_id", "time", "$insert_id")
};

struct ClientStats {
  size_t queued = 0;
  uint64_t dropped = 0;       // events dropped because the queue was full (persisted)
  uint64_t acknowledged = 0;  // events the collector accepted in this run
  uint64_t failedPosts = 0;   // posts that failed in this run
  uint64_t savedQueues = 0;   // queue file writes in this run
};

/// Per-world service; add it with World::AddSystem<analytics::Client>(options) and reach it
/// with world.GetSystem<analytics::Client>().
class Client final : public System {
 public:
  explicit Client(ClientOptions options);
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  /// Queues an event with the registered super-properties and `properties` (which win over
  /// super-properties of the same name). Names and strings are limited to 255 bytes and 64
  /// properties; an event over the limits is dropped with a warning. Does nothing after OptOut.
  void Track(std::string_view event, const Properties& properties = {});
  /// Adds or replaces properties sent with every later event of this run.
  void Register(const Properties& superProperties);
  /// Stops tracking for good: clears and deletes the queue, forgets the install id and
  /// records the choice in the data folder.
  void OptOut();
  /// Deletes the queue (events, copies kept aside) and starts a new install id, as on a first
  /// start; tracking stays as chosen. Part of deleting all of the child's data.
  void ForgetAll();

  bool optedOut() const;
  /// True when an endpoint and token were accepted (uploads may happen).
  bool uploaderEnabled() const;
  /// The anonymous install id ("" after OptOut).
  std::string installId() const;
  ClientStats stats() const;
  std::vector<QueuedEvent> QueuedEvents() const;
  /// Waits (up to `timeoutSeconds`) until the queue file holds every change made so far.
  bool WaitUntilSaved(double timeoutSeconds) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pp::analytics
