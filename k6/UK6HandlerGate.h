#pragma once
// The gate between a link thread and the supervisor that owns the handlers it calls. The link
// holds the gate (shared), not the supervisor: a link thread left running after its stop keeps
// calling through a closed gate, which lets nothing through, and never reaches a supervisor that
// may be gone. Close waits until no call is inside, so once it returns the supervisor's state is
// no longer touched by that link; the handlers behind a gate are short and never wait for the
// supervisor, so the wait is bounded.
//
// Enter and Close are a Dekker pair on sequentially consistent atomics: a call that entered
// before the gate closed is counted and waited for, a call that enters after it sees it closed.
// No lock is taken on the audio path.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace orv {

class THandlerGate {
 public:
  // One call through the gate: true when it may go on; it leaves the gate at the end of scope.
  class Pass {
   public:
    explicit Pass(THandlerGate& g) : g_(g.Enter() ? &g : nullptr) {}
    ~Pass() {
      if (g_) g_->inside_.fetch_sub(1);
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    explicit operator bool() const { return g_ != nullptr; }

   private:
    THandlerGate* g_;
  };

  bool IsOpen() const { return open_.load(); }
  // Closes the gate and returns once every call that got in has left.
  void Close() {
    open_.store(false);
    while (inside_.load() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }

 private:
  bool Enter() {
    inside_.fetch_add(1);
    if (open_.load()) return true;
    inside_.fetch_sub(1);
    return false;
  }

  std::atomic<bool> open_{true};
  std::atomic<int> inside_{0};
};

// f wrapped so that it runs only while the gate lets it through.
template <class F>
auto Gated(std::shared_ptr<THandlerGate> gate, F f) {
  return [gate = std::move(gate), f = std::move(f)](auto&&... a) {
    if (THandlerGate::Pass p{*gate}) f(std::forward<decltype(a)>(a)...);
  };
}

}  // namespace orv
