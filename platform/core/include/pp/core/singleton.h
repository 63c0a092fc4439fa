// Singleton behaviours. The first live instance registers itself; a later one destroys its
// own object. A registered instance whose object was destroyed counts as absent.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/world.h"

namespace pp {

namespace detail {
template <class T, bool Persistent>
class SingletonBase : public Behaviour {
 public:
  static T* instance() { return instance_.get(); }

  void OnSetUp() final {
    if (Persistent) world().KeepAcrossLoads(object());
    T* current = instance_.get();
    if (current && current != this) {
      duplicate_ = true;
      object().Destroy();
      return;
    }
    instance_.Reset(static_cast<T*>(this));
    OnSingletonSetUp();
  }
  void OnTearDown() final {
    if (!duplicate_) {
      OnSingletonTearDown();
      if (instance_.get() == this) instance_.Reset();
    }
  }
  bool isDuplicate() const { return duplicate_; }

 protected:
  /// Set-up of the registered instance only (a duplicate never runs it).
  virtual void OnSingletonSetUp() {}
  virtual void OnSingletonTearDown() {}

 private:
  static inline Ref<T> instance_;
  bool duplicate_ = false;
};
}  // namespace detail

/// Survives scene loads (music, effects manager).
template <class T>
class PersistentSingleton : public detail::SingletonBase<T, true> {};

/// Lives with its scene.
template <class T>
class NonPersistentSingleton : public detail::SingletonBase<T, false> {};

}  // namespace pp
