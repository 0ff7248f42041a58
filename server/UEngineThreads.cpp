#include "server/UEngineThreads.h"

#include "billing/UBillingStore.h"
#include "core/USystemStatus.h"
#include "k5/UK5Thread.h"
#include "k6/UK6.h"
#include "k6/UP7.h"
#include "platform/TThread.h"

namespace orv {
namespace {

// The K5 collector as the server runs it: the billing tables come from the billing library, which
// the collector's own library sits below.
class TServerK5 final : public TK5 {
 public:
  TServerK5() : TK5(TK5Options{.loadBillingTables = LoadBillingTables}) {}
};

}  // namespace

std::unique_ptr<IEngineThread> MakeBuiltInEngineThread(EngineKind kind) {
  switch (kind) {
    case EngineKind::K6: return MakeEngineThread<TK6>();
    case EngineKind::K5: return MakeEngineThread<TServerK5>();
    case EngineKind::P7: return MakeEngineThread<TP7>();
    case EngineKind::W8: break;
  }
  return nullptr;
}

}  // namespace orv
