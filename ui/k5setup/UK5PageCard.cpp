// The memory-card page (page 3): the card's name, type, capacity, space and state, and the
// format offered for a card without a usable format. Nothing on it is edited: a double click
// only beeps.
#include "core/UMessage.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Config.h"
#include "k5/UK5Locked.h"
#include "platform/ByteLink.h"
#include "ui/common/PlText.h"
#include "ui/k5setup/UK5Inst.h"
#include "ui/window/USysSetDialogs.h"

namespace orv {
namespace {

constexpr std::uint8_t kCardIn = 0x80;
constexpr std::uint8_t kFormatted = 0x40;
constexpr std::uint8_t kReady = 0x20;
constexpr std::uint8_t kUsable = 0xE0;
// The recorder needs this long after a format before it answers about the card again.
constexpr std::uint32_t kFormatPauseMs = 5000;

const char* const kLabels[] = {"Nazwa      : ", "Typ        : ", "Pojemność  : ",
                               "Zajęte     : ", "Wolne      : ", "Status     : "};
constexpr int kName = 1, kType = 2, kCapacity = 3, kUsed = 4, kFree = 5, kStatus = 6;

QString Label(int item) { return QString::fromUtf8(kLabels[item - 1]); }

QString StateText(std::uint8_t state) {
  if ((state & kCardIn) == 0) return QStringLiteral("Karta nie rozpoznana");
  QString s = QStringLiteral("Karta w slocie");
  if ((state & kFormatted) == 0) return s + QStringLiteral(", niesformatowana");
  s += QStringLiteral(", sformatowana");
  if ((state & kReady) != 0) s += QStringLiteral(", gotowa do zapisu");
  return s;
}

class TK5CardPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageCard; }
  std::uint8_t CommitKind() const override { return kK5CommitNone; }
  bool AsksBeforeInitialise() const override { return false; }

  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    const int root = nodes.Add(-1, QStringLiteral("Karta"), PackNodeTag(0, 0, 0));
    for (int c = kName; c <= kStatus; ++c)
      nodes.Add(root, Label(c), PackNodeTag(0, 0, static_cast<std::uint8_t>(c)));
    nodes.EndUpdate();
    Dialog().TreeView1->expand(nodes.IndexOf(root));
  }

  void Fill() override {
    TK5Inst& dlg = Dialog();
    TK5TreeModel& nodes = *dlg.TreeNodes;
    const std::uint8_t inst = Instance();
    nodes.BeginTextUpdate();
    nodes.SetText(kName, Label(kName) + Qs(K5CardName(inst)));
    nodes.SetText(kType, Label(kType) + Qs(K5CardInfo(inst)));
    nodes.SetText(kCapacity, Label(kCapacity) + QString::number((K5GetCardCapacity(inst) >> 11) & 0xFFF) +
                                 QStringLiteral("MB"));
    nodes.SetText(kUsed, Label(kUsed));
    nodes.SetText(kFree, Label(kFree));
    nodes.EndTextUpdate();

    std::uint8_t state = K5GetCardState(inst);
    for (;;) {
      bool refused = false;
      if ((state & kCardIn) != 0 && (state & (kFormatted | kReady)) != (kFormatted | kReady)) {
        if (dlg.Box(QStringLiteral("Karta pamięci nie jest sformatowana lub posiada niewłaściwy "
                                   "format.\r\n\tCzy przeprowadzić formatowanie karty ?\r\nUWAGA !!! "
                                   "Wszystkie dane z karty zostaną utracone !!! UWAGA !!!"),
                    "Pytanie", kMbYesNo | kMbIconQuestion) == kIdYes)
          Format();
        else
          refused = true;
        (void)dlg.Konfiguracja_Odczyt(false, true);
        state = K5GetCardState(inst);
      }
      if (state < kUsable) break;
      std::uint32_t free = 0, used = 0;
      int space;
      {
        TK5Inst::TExchangeGuard g(dlg);
        space = LockedK5CardSpace(inst, free, used);
      }
      if (space == 1) {
        nodes.BeginTextUpdate();
        nodes.SetText(kUsed, Label(kUsed) + K5Thousands(used));
        nodes.SetText(kFree, Label(kFree) + K5Thousands(free));
        nodes.EndTextUpdate();
        break;
      }
      if (space != 0) break;
      // No usable file system: the card counts as present and unformatted. An operator who has
      // just refused the format is not asked again (formatting would be the only way out).
      state = kCardIn;
      if (refused) break;
    }
    nodes.SetText(kStatus, Label(kStatus) + StateText(state));
    dlg.TreeView1->viewport()->update();
  }
  void Refresh(std::uint32_t) override {}

  void Launch(int) override {
    Dialog().FreeEditors();
    ErrorBeep();
  }

  // "Zainicjuj domyślnymi nastawami": the format, asked here rather than by the framework.
  void Initialise() override {
    TK5Inst& dlg = Dialog();
    if (dlg.Box(QStringLiteral("\tCzy przeprowadzić formatowanie karty ?\r\nUWAGA !!! Wszystkie dane "
                               "z karty zostaną utracone !!! UWAGA !!!"),
                "Pytanie", kMbYesNo | kMbIconQuestion) != kIdYes)
      return;
    dlg.SetCursorKind(Qt::WaitCursor);
    Format();
    (void)dlg.Konfiguracja_Odczyt(false, true);
    Fill();
  }

 private:
  void Format() {
    TK5Inst::TExchangeGuard g(Dialog());
    Dialog().SetCursorKind(Qt::WaitCursor);
    (void)LockedK5FormatCard(Instance());
    (void)LockedK5RescanCard(Instance());
    (void)LinkWait(-1, kFormatPauseMs);
  }
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5CardPage(TK5Inst& dlg) { return std::make_unique<TK5CardPage>(dlg); }

}  // namespace orv
