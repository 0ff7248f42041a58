// The IP module page (page 6) and the IP module finder. Stand-in: the page opens empty and the
// finder's "Szukaj" does nothing yet.
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {
namespace {

class TK5IpModulePage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageIpModule; }
  std::uint8_t CommitKind() const override { return kK5CommitIpModule; }
  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    nodes.EndUpdate();
  }
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5IpModulePage(TK5Inst& dlg) {
  return std::make_unique<TK5IpModulePage>(dlg);
}

void K5FindIpModule(TK5Inst& dlg) { (void)dlg; }

}  // namespace orv
