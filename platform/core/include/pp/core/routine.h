// Timed sequences as C++20 coroutines, owned by a behaviour:
//
//   pp::Routine Blink() {
//     co_await pp::Seconds(1.0);       // scaled time: freezes at time scale 0
//     co_await pp::RealSeconds(2.2);   // real time: runs on while paused
//     co_await pp::NextFrame();
//     co_await pp::FixedStep();
//     co_await OtherRoutine();         // runs a nested sequence to its end
//   }
//   StartRoutine("blink", Blink());
//
// A routine runs synchronously up to its first wait when started. It stops when its
// behaviour is disabled or destroyed, or by name. Routines are member functions (or free
// functions with parameters by value): a lambda coroutine's captures die with the lambda.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace pp {

struct WaitRequest {
  enum class Kind { NextFrame, Seconds, RealSeconds, FixedStep, Until, Child };
  Kind kind = Kind::NextFrame;
  double seconds = 0.0;
  std::function<bool()> until;
  // Filled by the scheduler when the wait begins.
  bool armed = false;
  double wakeAt = 0.0;
  long long frame = 0;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    WaitRequest wait;
    Handle child;
    Handle parent;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, nullptr);
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

  /// co_await on a routine runs it as a nested sequence of the awaiting one.
  struct ChildAwaiter;
  ChildAwaiter operator co_await() &&;

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  Handle handle_;
};

struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return child.Done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    parent.promise().child = child.handle_;
    parent.promise().wait = WaitRequest{};
    parent.promise().wait.kind = WaitRequest::Kind::Child;
    child.handle_.promise().parent = parent;
    return child.handle_;  // start the child at once
  }
  void await_resume() {
    if (child.handle_ && child.handle_.promise().error) std::rethrow_exception(child.handle_.promise().error);
  }
};

inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  if (Handle parent = h.promise().parent) {
    parent.promise().child = nullptr;
    parent.promise().wait = WaitRequest{};
    return parent;
  }
  return std::noop_coroutine();
}

namespace detail {
inline WaitRequest MakeWait(WaitRequest::Kind kind, double seconds = 0.0) {
  WaitRequest w;
  w.kind = kind;
  w.seconds = seconds;
  return w;
}
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(request); }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits the given seconds of scaled time (stops while the time scale is 0).
inline detail::WaitAwaiter Seconds(double s) { return {detail::MakeWait(WaitRequest::Kind::Seconds, s)}; }
/// Waits the given seconds of real time.
inline detail::WaitAwaiter RealSeconds(double s) { return {detail::MakeWait(WaitRequest::Kind::RealSeconds, s)}; }
/// Resumes in the next frame's routine phase.
inline detail::WaitAwaiter NextFrame() { return {detail::MakeWait(WaitRequest::Kind::NextFrame)}; }
/// Resumes after the next fixed step.
inline detail::WaitAwaiter FixedStep() { return {detail::MakeWait(WaitRequest::Kind::FixedStep)}; }
/// Resumes in the first routine phase in which `pred` is true (checked once per frame).
inline detail::WaitAwaiter Until(std::function<bool()> pred) {
  WaitRequest w = detail::MakeWait(WaitRequest::Kind::Until);
  w.until = std::move(pred);
  return {std::move(w)};
}

enum class TimeKind { Scaled, Real };

}  // namespace pp
