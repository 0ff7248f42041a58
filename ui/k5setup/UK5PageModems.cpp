// The modems page (page 5) and the remote modem's dial and hang-up. Stand-in: the page opens
// empty and the remote-modem picture does nothing yet.
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {
namespace {

class TK5ModemsPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageModems; }
  std::uint8_t CommitKind() const override { return kK5CommitConnection; }
  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    nodes.EndUpdate();
  }
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5ModemsPage(TK5Inst& dlg) {
  return std::make_unique<TK5ModemsPage>(dlg);
}

void K5RemoteModemClick(TK5Inst& dlg) { (void)dlg; }

}  // namespace orv
