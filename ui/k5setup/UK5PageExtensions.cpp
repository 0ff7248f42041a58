// The extension modules page (page 4). Stand-in: the page opens empty; its status tick (the
// modules' live state) does nothing yet. Closing it is the tree framework's: the status timer
// stops and, when the configuration differs from the recorder's, the recorder is offered a
// write.
#include <QTimer>

#include "core/UMessage.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {
namespace {

class TK5ExtensionsPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageExtensions; }
  std::uint8_t CommitKind() const override { return kK5CommitExtensions; }
  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    nodes.EndUpdate();
  }

  void AfterClose() override {
    dlg_.Timer1->stop();
    dlg_.UpdateZastosuj();
    if (!dlg_.Zastosuj->isEnabled()) return;
    if (dlg_.Box(QStringLiteral("Ustawienia roszerzeń uległy zmianie. Czy zaprogramować "
                                "rejestrator ?"),
                 "Pytanie", kMbYesNo | kMbIconQuestion) == kIdYes)
      (void)dlg_.Konfiguracja_Zapis();
  }
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5ExtensionsPage(TK5Inst& dlg) {
  return std::make_unique<TK5ExtensionsPage>(dlg);
}

}  // namespace orv
