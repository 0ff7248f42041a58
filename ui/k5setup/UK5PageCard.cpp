// The memory-card page (page 3). Stand-in: the page opens empty and has no editors; initialising
// it formats the card once the page is built.
#include "ui/k5setup/UK5Inst.h"

namespace orv {
namespace {

class TK5CardPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageCard; }
  std::uint8_t CommitKind() const override { return kK5CommitNone; }
  bool AsksBeforeInitialise() const override { return false; }
  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    nodes.EndUpdate();
  }
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5CardPage(TK5Inst& dlg) { return std::make_unique<TK5CardPage>(dlg); }

}  // namespace orv
