#include "server/UEngineStandIns.h"

#include <unistd.h>

#include <atomic>

#include "core/USystemStatus.h"
#include "k6/UP7.h"
#include "platform/TThread.h"

namespace orv {
namespace {

template <EngineKind K>
class TEngineStandIn final : public TThread {
 public:
  ~TEngineStandIn() override { Stop(); }
  pid_t Tid() const { return tid_.load(std::memory_order_acquire); }

 protected:
  void Execute() override {
    tid_.store(::gettid(), std::memory_order_release);
    while (!Terminated()) {
      if constexpr (K == EngineKind::K6) {
        IncK6LoopCount();
        (void)Sleep(10);
      } else {
        IncK5LoopCount();
        (void)Sleep(100);
      }
    }
  }

 private:
  std::atomic<pid_t> tid_{0};
};

}  // namespace

std::unique_ptr<IEngineThread> MakeStandInEngineThread(EngineKind kind) {
  switch (kind) {
    case EngineKind::K6: return MakeEngineThread<TEngineStandIn<EngineKind::K6>>();
    case EngineKind::K5: return MakeEngineThread<TEngineStandIn<EngineKind::K5>>();
    case EngineKind::P7: return MakeEngineThread<TP7>();
    case EngineKind::W8: break;
  }
  return nullptr;
}

}  // namespace orv
