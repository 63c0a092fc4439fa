/*
 * Checks how events treat their listeners: a connection's lifetime decides whether its callback is
 * still called, and the listener list may change while an event is being raised. The last test
 * runs game events through a World, where destroying an object must also end its listening.
 */
#include <gtest/gtest.h>

#include "pp/core/event.h"
#include "pp/core/game_event.h"
#include "pp/core/world.h"

namespace pp {
namespace {

TEST(Event, TriggerWithoutListenersDoesNothingAndConnectionsDisconnect) {
  Event<int> e;
  e.Trigger(1);  // nobody listens
  EXPECT_FALSE(e.HasListeners());
  int sum = 0;
  {
    Connection c = e.Subscribe([&](int v) { sum += v; });
    e.Trigger(2);
    EXPECT_TRUE(e.HasListeners());
  }
  // The connection left its scope and unsubscribed itself, so this 3 is not added and the sum
  // stays 2.
  e.Trigger(3);
  EXPECT_EQ(sum, 2);
  EXPECT_FALSE(e.HasListeners());
}

TEST(Event, ListenersMayUnsubscribeAndThrowDuringARaise) {
  Event<> e;
  std::vector<int> calls;
  // Declared ahead of the first listener, which captures it by reference, and filled in
  // afterwards.
  Connection b;
  Connection a = e.Subscribe([&] {
    calls.push_back(1);
    b.Disconnect();
    throw std::runtime_error("boom");
  });
  b = e.Subscribe([&] { calls.push_back(2); });
  Connection c = e.Subscribe([&] { calls.push_back(3); });
  LogCapture log;
  e.Trigger();
  // The second listener was disconnected before its turn and is skipped; the third is still called
  // although the first threw.
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
}

TEST(Event, ListenerSubscribingDuringARaiseKeepsRunning) {
  Event<> e;
  std::vector<Connection> added;
  int value = 7, seen = 0;
  Connection c = e.Subscribe([&, value] {
    for (int i = 0; i < 16; ++i) added.push_back(e.Subscribe([] {}));  // grows the listener list
    // The captured copy lives inside the callback object itself, so this read fails if growing the
    // list moves or frees the running callback.
    seen = value;  // reads this listener's own capture after the growth
  });
  e.Trigger();
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(e.ListenerCount(), 17u);
}

TEST(Event, ConnectionOutlivingItsEventIsHarmless) {
  Connection c;
  {
    Event<> e;
    c = e.Subscribe([] {});
  }
  c.Disconnect();
}

class Listener : public GameEventListener {};

TEST(GameEvent, LastRegisteredListenerIsCalledFirstAndDestroyedOnesAreGone) {
  World world;
  auto ev = std::make_shared<GameEvent>("ev");
  std::vector<std::string> order;
  auto make = [&](const std::string& name) -> Object& {
    return world.Instantiate(Template{name, [&](Object& o) {
                                        auto& l = o.AddComponent<Listener>();
                                        // Assigned during the build, before Instantiate() closes
                                        // its scope and enables the listener.
                                        l.gameEvent = ev;
                                        l.WhileAlive(l.response.Subscribe([&order, name] { order.push_back(name); }));
                                      }});
  };
  make("first");
  Object& second = make("second");
  make("third");
  ev->Raise();
  EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
  order.clear();
  world.Destroy(second);
  // Destroy() only marks the object; the end of this frame tears it down and drops its connection.
  world.Frame(0.016);
  ev->Raise();
  EXPECT_EQ(order, (std::vector<std::string>{"third", "first"}));
}

}  // namespace
}  // namespace pp
