// Typed multicast events with RAII connections.
//
//   pp::Event<int> onScore;
//   pp::Connection c = onScore.Subscribe([](int s) { ... });   // disconnects when c goes
//   onScore.Trigger(3);                                         // no-op without listeners
//
// Listeners are called in the order they subscribed. Subscribing or disconnecting while the
// event is being raised is safe: a listener added during a raise is first called by the next
// raise, one removed is not called again. An exception escaping a listener is logged and the
// remaining listeners still run. Single-threaded: events belong to the frame loop.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "pp/core/log.h"

namespace pp {

/// Owns one subscription; disconnects on destruction. Movable, not copyable.
class Connection {
 public:
  Connection() = default;
  explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  Connection(Connection&& o) noexcept : disconnect_(std::exchange(o.disconnect_, nullptr)) {}
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      Disconnect();
      disconnect_ = std::exchange(o.disconnect_, nullptr);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (auto d = std::exchange(disconnect_, nullptr)) d();
  }
  bool Connected() const { return static_cast<bool>(disconnect_); }

 private:
  std::function<void()> disconnect_;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Connection Subscribe(Handler fn) {
    const uint64_t id = state_->nextId++;
    state_->slots.push_back(std::make_shared<Slot>(Slot{id, std::move(fn), true}));
    std::weak_ptr<State> weak = state_;
    return Connection([weak, id] {
      if (auto s = weak.lock()) s->Remove(id);
    });
  }

  /// Raises the event for every current listener; does nothing when nobody listens.
  void Trigger(Args... args) const {
    State& s = *state_;
    if (s.slots.empty()) return;
    auto keep = state_;  // a listener may destroy the object holding this event
    ++s.raising;
    const size_t count = s.slots.size();
    for (size_t i = 0; i < count && i < s.slots.size(); ++i) {
      // Hold the slot itself: a listener that subscribes may grow (and move) the vector.
      const std::shared_ptr<Slot> slot = s.slots[i];
      if (!slot->alive) continue;
      try {
        slot->fn(args...);
      } catch (const std::exception& e) {
        log::Error("event listener threw: ", e.what());
      } catch (...) {
        log::Error("event listener threw an unknown exception");
      }
    }
    if (--s.raising == 0) s.Compact();
  }

  bool HasListeners() const {
    for (const auto& slot : state_->slots)
      if (slot->alive) return true;
    return false;
  }
  size_t ListenerCount() const {
    size_t n = 0;
    for (const auto& slot : state_->slots) n += slot->alive ? 1 : 0;
    return n;
  }
  /// Drops every listener (their connections become no-ops).
  void Clear() {
    for (auto& slot : state_->slots) slot->alive = false;
    if (state_->raising == 0) state_->Compact();
  }

 private:
  struct Slot {
    uint64_t id;
    Handler fn;
    bool alive;
  };
  struct State {
    std::vector<std::shared_ptr<Slot>> slots;
    uint64_t nextId = 1;
    int raising = 0;
    void Remove(uint64_t id) {
      for (auto& slot : slots)
        if (slot->id == id) slot->alive = false;
      if (raising == 0) Compact();
    }
    void Compact() {
      std::erase_if(slots, [](const std::shared_ptr<Slot>& slot) { return !slot->alive; });
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace pp
