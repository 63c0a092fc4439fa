/*
 * Runs a real Client against a loopback HTTP server and a temporary data folder, then checks what
 * the server received, what the queue file holds and what the counters say. The fixture gives each
 * test a fresh folder, and Options shortens the retry times so that whole retry rounds finish in a
 * fraction of a second. Progress in the background is awaited by polling; the fixed sleeps in the
 * tests give something unwanted time to happen before its absence is checked. A restart is played
 * by destroying one Client and creating another on the same folder.
 */
#include "pp/analytics/client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "pp/core/log.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"
#include "test_http_server.h"

namespace pp::analytics {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;
using test::TestHttpServer;

// Polls every 5 ms up to the deadline. The last call to `done` catches a change that came during
// the final sleep.
bool WaitFor(const std::function<bool()>& done, double seconds = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

/// Every event of every batch the server received, in arrival order.
std::vector<json> ReceivedEvents(const TestHttpServer& server) {
  std::vector<json> out;
  for (const auto& r : server.Requests()) {
    const json body = json::parse(r.body);
    for (const auto& e : body["events"]) out.push_back(e);
  }
  return out;
}

// Gives a null json when there is no text to parse. Indexing that with "events" yields another
// null, which counts as empty, so a check for emptiness also holds when the file is missing.
json ReadQueueFile(const fs::path& folder) {
  auto text = storage::ReadTextFile(folder / kQueueFileName);
  return text ? json::parse(*text) : json();
}

class AnalyticsClient : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempFolder("analytics"); }
  void TearDown() override { fs::remove_all(dir_); }

  // With nullptr the client has no endpoint and events only queue. A stopped server may be passed
  // too: it keeps its last port number, so the client gets an address that refuses connections.
  ClientOptions Options(const TestHttpServer* server) const {
    ClientOptions o;
    o.dataFolder = dir_;
    if (server) o.endpoint = Endpoint{"http://127.0.0.1:" + std::to_string(server->port()) + "/track", "test-token"};
    o.allowPlainHttpToLoopback = true;
    o.batchDelaySeconds = 0.0;
    // One round is three attempts with waits between 0.02 and 0.05 s, followed by a pause of 0.1 s
    // before the next round.
    o.maxAttempts = 3;
    o.firstRetrySeconds = 0.02;
    o.maxRetrySeconds = 0.05;
    o.pauseAfterFailuresSeconds = 0.1;
    o.connectTimeoutSeconds = 2.0;
    o.requestTimeoutSeconds = 5.0;
    return o;
  }
  fs::path dir_;
};

TEST_F(AnalyticsClient, BatchArrivesWithTokenSuperPropertiesAndOnlyTheInstallId) {
  TestHttpServer server;
  ASSERT_TRUE(server.Start());
  auto o = Options(&server);
  o.batchDelaySeconds = 30.0;  // the three events travel together: the batch is full at three
  o.maxBatchEvents = 3;
  Client client(o);
  ASSERT_TRUE(client.uploaderEnabled());
  // Registered properties are added to each later event; the second Track call below gives its own
  // "$city", which must win over the registered one.
  client.Register({{"$city", "happy_city"}, {"$region", "fantasy_land"}});
  client.Track("AppStarted");
  client.Track("Game Session Started", {{"Exercise Type", "Hip Flexion"}, {"$city", "overridden"}});
  // One value each of a fraction, an integer and a bool, to see that JSON keeps the types. 0.25 is
  // exact in binary, so it can be compared with ==.
  client.Track("Game Session Completed", {{"Duration", 0.25}, {"Count", int64_t{3}}, {"Ok", true}});
  // Waits on the client's counter, not on the server's: the server stores a request before it
  // answers, so its count can rise before the client knows of the success.
  ASSERT_TRUE(WaitFor([&] { return client.stats().acknowledged == 3; }));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/track");
  EXPECT_NE(requests[0].headers.find("Content-Type: application/json"), std::string::npos);
  const json body = json::parse(requests[0].body);
  EXPECT_EQ(body["token"], "test-token");
  const auto& events = body["events"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["event"], "AppStarted");
  EXPECT_EQ(events[1]["properties"]["Exercise Type"], "Hip Flexion");
  EXPECT_EQ(events[1]["properties"]["$city"], "overridden");
  EXPECT_EQ(events[2]["properties"]["Duration"], 0.25);
  EXPECT_EQ(events[2]["properties"]["Count"], 3);
  EXPECT_EQ(events[2]["properties"]["Ok"], true);
  for (const auto& e : events) {
    const auto& p = e["properties"];
    EXPECT_EQ(p["distinct_id"], client.installId());
    EXPECT_EQ(p["$region"], "fantasy_land");
    // Nothing about the machine or the user besides the random install id.
    for (const auto& [key, value] : p.items()) {
      // A list of permitted keys, not of forbidden ones, so a property that the client starts to
      // add by itself fails here until someone allows it.
      EXPECT_TRUE(key == "distinct_id" || key == "time" || key == "$insert_id" || key == "$city" || key == "$region" ||
                  key == "Exercise Type" || key == "Duration" || key == "Count" || key == "Ok")
          << key;
    }
  }
  EXPECT_NE(events[0]["properties"]["$insert_id"], events[1]["properties"]["$insert_id"]);
  // Acknowledged events leave the queue file.
  ASSERT_TRUE(client.WaitUntilSaved(10));
  EXPECT_TRUE(ReadQueueFile(dir_)["events"].empty());
}

TEST_F(AnalyticsClient, EventsStayQueuedWhileTheServerIsDownAndArriveWhenItReturns) {
  TestHttpServer server;
  // Starting and stopping once yields a port on which nothing listens. Posts to it are refused
  // until the server returns on that same port.
  ASSERT_TRUE(server.Start());
  const int port = server.port();
  server.Stop();
  Client client(Options(&server));
  client.Track("First Point Received", {{"Game: ", "Bunny"}});
  client.Track("Voice Input Used", {{"Game: ", "Kiwi"}});
  // Three refused posts, then a pause; then again.
  ASSERT_TRUE(WaitFor([&] { return client.stats().failedPosts >= 4; }));
  EXPECT_EQ(client.stats().queued, 2u);
  ASSERT_TRUE(client.WaitUntilSaved(10));
  EXPECT_EQ(ReadQueueFile(dir_)["events"].size(), 2u);

  // The port must be the old one because the client's endpoint was fixed when it was created.
  ASSERT_TRUE(server.Start(port));
  ASSERT_TRUE(WaitFor([&] { return client.stats().queued == 0; }));
  // The queue empties only after the server has answered, and the server stores requests before
  // answering, so the list is complete here. The checks below also fix the order: first tracked,
  // first received.
  const auto got = ReceivedEvents(server);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["properties"]["Game: "], "Bunny");
  EXPECT_EQ(got[1]["event"], "Voice Input Used");
}

TEST_F(AnalyticsClient, ServerErrorsAreRetriedABoundedNumberOfTimes) {
  TestHttpServer server;
  ASSERT_TRUE(server.Start());
  server.SetStatus(500);
  auto o = Options(&server);
  // An hour's pause keeps a second round out of the test, so the request count must stop at
  // maxAttempts, which is 3.
  o.pauseAfterFailuresSeconds = 3600;
  Client client(o);
  client.Track("AppStarted");
  ASSERT_TRUE(WaitFor([&] { return server.RequestCount() >= 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well past the last backoff
  EXPECT_EQ(server.RequestCount(), 3u);
  // Running out of attempts doesn't discard the event; it stays queued for a later round.
  EXPECT_EQ(client.stats().queued, 1u);
}

TEST_F(AnalyticsClient, OptOutDeletesTheQueueAndNothingIsSentAgainEvenAfterARestart) {
  TestHttpServer server;
  ASSERT_TRUE(server.Start());
  const int port = server.port();
  server.Stop();
  {
    Client client(Options(&server));
    client.Track("AppStarted");
    ASSERT_TRUE(client.WaitUntilSaved(10));
    ASSERT_TRUE(fs::exists(dir_ / kQueueFileName));
    client.OptOut();
    EXPECT_TRUE(client.optedOut());
    EXPECT_FALSE(fs::exists(dir_ / kQueueFileName));
    // Opting out also clears the install id, so nothing is left to link later events to earlier
    // ones.
    EXPECT_EQ(client.installId(), "");
    // The server comes up only after the opt-out, so a request counted at the end can only have
    // been sent after the user's choice.
    ASSERT_TRUE(server.Start(port));
    client.Register({{"$city", "happy_city"}});
    client.Track("Game Session Started");
    EXPECT_EQ(client.stats().queued, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_FALSE(fs::exists(dir_ / kQueueFileName));
  {
    // Options doesn't set optedOut, so this client can know of the choice only from what the first
    // one left in the folder.
    Client again(Options(&server));
    EXPECT_TRUE(again.optedOut());
    again.Track("AppStarted");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_FALSE(fs::exists(dir_ / kQueueFileName));
}

TEST_F(AnalyticsClient, StartingOptedOutRemovesAQueueLeftBehind) {
  {
    // There is no WaitUntilSaved here: the file must be on disk by the time the destructor
    // returns.
    Client client(Options(nullptr));
    client.Track("AppStarted");
  }
  ASSERT_TRUE(fs::exists(dir_ / kQueueFileName));
  // Older copies of the queue: one kept aside as unreadable, one temporary of a killed save.
  fs::copy_file(dir_ / kQueueFileName, dir_ / (std::string(kQueueFileName) + ".unreadable-20261229-120000"));
  fs::copy_file(dir_ / kQueueFileName, dir_ / ("." + std::string(kQueueFileName) + ".tmp-999999-1"));
  auto o = Options(nullptr);
  o.optedOut = true;  // the stored "OptOutTracking" choice
  Client client(o);
  EXPECT_TRUE(client.optedOut());
  EXPECT_FALSE(fs::exists(dir_ / kQueueFileName));
  EXPECT_TRUE(fs::exists(dir_ / kOptOutFileName));
  // Searching for the queue's name anywhere in a file name covers the main file, the copy kept
  // aside and the temporary with its leading dot. The opt-out file must therefore not contain that
  // name.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(kQueueFileName), std::string::npos) << entry.path();
}

TEST_F(AnalyticsClient, TheBoundedQueueSurvivesARestartAndIsThenUploaded) {
  std::string id;
  auto o = Options(nullptr);  // no endpoint: events only wait
  o.maxQueuedEvents = 3;
  {
    Client client(o);
    EXPECT_FALSE(client.uploaderEnabled());
    // Five events meet a limit of three: E0 and E1 are dropped as the oldest, and E2, E3 and E4
    // remain.
    for (int i = 0; i < 5; ++i) client.Track("E" + std::to_string(i));
    id = client.installId();
    EXPECT_EQ(client.stats().dropped, 2u);
  }
  {
    // This client tracks nothing itself, so the install id, the three events and the dropped count
    // of 2 all come from the file.
    Client client(o);
    EXPECT_EQ(client.installId(), id);
    const auto events = client.QueuedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event, "E2");
    EXPECT_EQ(client.stats().dropped, 2u);
  }
  TestHttpServer server;
  ASSERT_TRUE(server.Start());
  Client client(Options(&server));
  ASSERT_TRUE(WaitFor([&] { return client.stats().queued == 0; }));
  const auto got = ReceivedEvents(server);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2]["event"], "E4");
  // The upload carries the id from the first run, although this is the third client on the folder.
  EXPECT_EQ(got[2]["properties"]["distinct_id"], id);
}

TEST_F(AnalyticsClient, AnUnreadableQueueIsKeptAsideAndANewOneStarts) {
  // The cases fail at different depths: broken syntax, another format name, an otherwise plausible
  // file whose installId is "x", and an event with a nested object as a property value.
  const std::vector<std::string> bad = {
      "{ not json",
      R"({"format": "something-else", "version": 1})",
      R"({"format": "pebble-pals-analytics-queue", "version": 1, "installId": "x", "dropped": 0, "events": []})",
      R"({"format": "pebble-pals-analytics-queue", "version": 1, "installId": "0b0f5b06-0d46-4a7e-8f35-2b53d0b0a7c1",
          "dropped": 0, "events": [{"event": "A", "properties": {"nested": {"x": 1}}}]})",
  };
  for (const auto& content : bad) {
    SCOPED_TRACE(content);
    // Each case starts from an empty folder, otherwise files kept aside by earlier cases would
    // break the count of one below.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_TRUE(storage::AtomicReplaceFile(dir_ / kQueueFileName, content));
    // Must exist before the Client, because the queue is loaded and the error logged during
    // construction.
    LogCapture log;
    {
      Client client(Options(nullptr));
      EXPECT_TRUE(log.Contains(LogLevel::Error, "kept it as"));
      EXPECT_EQ(client.stats().queued, 0u);
      client.Track("AppStarted");
      ASSERT_TRUE(client.WaitUntilSaved(10));
    }
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().find(".unreadable-") != std::string::npos) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(*storage::ReadTextFile(aside[0]), content);
    // Only the newly tracked event is there; nothing was salvaged from the rejected content.
    EXPECT_EQ(ReadQueueFile(dir_)["events"].size(), 1u);
  }
}

TEST_F(AnalyticsClient, AQueuePathThatCannotBeReadIsKeptAsideToo) {
  // Here reading itself fails, not parsing, and the new queue needs the same path, so the folder
  // has to be moved out of the way.
  fs::create_directories(dir_ / kQueueFileName / "inside");  // a folder where the file should be
  {
    LogCapture log;
    Client client(Options(nullptr));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "kept it as"));
    client.Track("AppStarted");
    ASSERT_TRUE(client.WaitUntilSaved(10));
  }
  int asideFolders = 0;
  // Recognises the moved folder by its content, which also shows that it was renamed whole and not
  // emptied.
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.is_directory() && fs::exists(entry.path() / "inside")) ++asideFolders;
  EXPECT_EQ(asideFolders, 1);
  EXPECT_EQ(ReadQueueFile(dir_)["events"].size(), 1u);
}

// Reading /dev/zero never reaches an end, and opening a FIFO for reading normally blocks until a
// writer appears. A client that simply read the path would hang in its constructor, so the file
// type has to be noticed first.
TEST_F(AnalyticsClient, AQueueThatIsADeviceOrAFifoIsKeptAsideAtOnce) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (fifo) ASSERT_EQ(::mkfifo((dir_ / kQueueFileName).c_str(), 0644), 0);
    else fs::create_symlink("/dev/zero", dir_ / kQueueFileName);
    LogCapture log;
    Client client(Options(nullptr));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "kept it as"));
    client.Track("AppStarted");
    ASSERT_TRUE(client.WaitUntilSaved(10));
    EXPECT_EQ(ReadQueueFile(dir_)["events"].size(), 1u);
  }
}

TEST_F(AnalyticsClient, NothingIsSentWithoutAUsableEndpoint) {
  TestHttpServer server;
  ASSERT_TRUE(server.Start());
  const std::string local = "http://127.0.0.1:" + std::to_string(server.port()) + "/track";
  struct Case {
    std::optional<Endpoint> endpoint;
    bool allowLoopback;
  };
  // The second and third cases point at the running server, so an uploader enabled by mistake
  // would show up in the request count. All cases share one folder.
  const std::vector<Case> cases = {
      {std::nullopt, true},
      {Endpoint{local, ""}, true},                            // no token
      {Endpoint{local, "t"}, false},                          // plain HTTP is for tests only
      {Endpoint{"http://example.invalid/track", "t"}, true},  // plain HTTP beyond loopback
      {Endpoint{"not a url", "t"}, true},
  };
  for (const auto& c : cases) {
    auto o = Options(nullptr);
    o.endpoint = c.endpoint;
    o.allowPlainHttpToLoopback = c.allowLoopback;
    Client client(o);
    EXPECT_FALSE(client.uploaderEnabled()) << (c.endpoint ? c.endpoint->url : "none");
    client.Track("AppStarted");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.RequestCount(), 0u);
}

// Clears both variables first, since values from the developer's shell would take part in the
// result.
TEST_F(AnalyticsClient, EndpointComesFromTheSettingsFileAndTheEnvironment) {
  ::unsetenv(kEndpointVariable);
  ::unsetenv(kTokenVariable);
  EXPECT_FALSE(LoadEndpoint(dir_));
  ASSERT_TRUE(storage::AtomicReplaceFile(dir_ / kSettingsFileName,
                                         R"({"endpoint": "https://collector.example/track", "token": "file-token"})"));
  auto e = LoadEndpoint(dir_);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->url, "https://collector.example/track");
  EXPECT_EQ(e->token, "file-token");
  ::setenv(kTokenVariable, "env-token", 1);
  // Only the token is set in the environment, so the URL still comes from the file: the two
  // sources are merged per field.
  e = LoadEndpoint(dir_);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->token, "env-token");
  ::unsetenv(kTokenVariable);

  // Valid JSON with a number where the URL belongs: it gives no endpoint and an error that names
  // the file.
  const std::string broken = R"({"endpoint": 7})";
  ASSERT_TRUE(storage::AtomicReplaceFile(dir_ / kSettingsFileName, broken));
  LogCapture log;
  EXPECT_FALSE(LoadEndpoint(dir_));
  EXPECT_TRUE(log.Contains(LogLevel::Error, kSettingsFileName));
  EXPECT_EQ(*storage::ReadTextFile(dir_ / kSettingsFileName), broken);  // the user's file stays
  ASSERT_TRUE(storage::AtomicReplaceFile(dir_ / kSettingsFileName, R"({"endpoint": "https://c.example/t"})"));
  EXPECT_FALSE(LoadEndpoint(dir_));  // no token
}

TEST_F(AnalyticsClient, EventsOverTheLimitsAreNotTracked) {
  Client client(Options(nullptr));
  LogCapture log;
  // An empty name, a string of 300 characters and a NaN, which JSON cannot express. Each is
  // refused with one warning, hence the count of three.
  client.Track("");
  client.Track("Free text", {{"Note", std::string(300, 'x')}});
  client.Track("Bad number", {{"Value", std::nan("")}});
  EXPECT_EQ(client.stats().queued, 0u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

}  // namespace
}  // namespace pp::analytics
