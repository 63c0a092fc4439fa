#pragma once

#include <memory>

namespace pp {

/// Liveness token shared by an object or component with the references to it.
struct LifeToken {};

/// A non-owning reference that reads as null once its target is destroyed (after the
/// end-of-frame removal). Scene wiring between components uses it where the target may go
/// first.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }

  void Reset(T* target = nullptr) {
    ptr_ = target;
    life_ = target ? target->lifeToken() : std::weak_ptr<LifeToken>{};
  }
  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<LifeToken> life_;
};

}  // namespace pp
