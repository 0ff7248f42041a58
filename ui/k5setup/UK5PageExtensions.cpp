// The extension modules page (page 4): the 16 module entries of the device image (status, first
// mapped port, removal) and, once a second while the page is shown, the line state of every port
// of each running module as the recorder reports it.
//
// Node tags: section 1, module m, item c (1-5 the values, 6 the preview group, 7-14 its ports);
// the root is 0, 0, 0.
#include <QTimer>
#include <array>

#include "core/UConvert.h"
#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Locked.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {

// The preview's lookups: port k of module m in the 64 port-state bytes, and whether module m
// answers by the 32 bytes of status block 17.
QString K5LineStateText(const std::uint8_t* ports, std::uint8_t m, std::uint8_t k);
bool K5ExtensionAnswers(const std::uint8_t* answers, std::uint8_t m);

namespace {

constexpr std::uint8_t kSec = 1;
constexpr std::uint8_t kModules = 16;
constexpr std::uint8_t kItemStatus = 4;
constexpr std::uint8_t kItemMapFrom = 5;
constexpr std::uint8_t kItemPreview = 6;
constexpr std::uint8_t kItemPort0 = 7;
constexpr std::uint8_t kPreviewPorts = 8;
constexpr std::uint8_t kRunning = 1;
constexpr std::uint8_t kStopped = 255;
constexpr std::uint8_t kNone = 255;
constexpr int kNodesPerModule = 15;  // the group, five values, the preview group, eight ports

const QString kStatusLabel = QStringLiteral("Status         : ");
const QString kEmptyPort = QStringLiteral("Port     : ");

const char* const kStatuses[] = {"Zatrzymane", "Uruchomione", "Usuń rozszerzenie"};
constexpr TK5List kStatusList{kStatuses, 2};
constexpr int kRemove = 2;

QString IdText(TK5Page& p, std::uint8_t m) { return Qs(K5GetExtModuleId(p.Instance(), m)); }
QString TypeText(TK5Page& p, std::uint8_t m) { return Qs(K5GetExtModuleType(p.Instance(), m)); }

QString PortsText(TK5Page& p, std::uint8_t m) {
  const std::uint8_t n = K5GetExtModulePorts(p.Instance(), m);
  if (n == 0) return QStringLiteral("Nierozpoznane");
  if (n == kNone) return {};
  return QString::number(n);
}

QString StatusText(TK5Page& p, std::uint8_t m) {
  switch (K5GetExtModuleRunning(p.Instance(), m)) {
    case kRunning: return QStringLiteral("Uruchomione");
    case kStopped: return QStringLiteral("Zatrzymane");
    default: return {};
  }
}
int StatusValue(TK5Page& p, std::uint8_t m) {
  return K5GetExtModuleRunning(p.Instance(), m) == kRunning ? 1 : 0;
}
void StatusStore(TK5Page& p, std::uint8_t m, const TK5EditValue& v) {
  if (v.index == kRemove) {
    // A time-out answers with the default, which is not Yes: the module stays.
    if (p.Dialog().Box(QStringLiteral("Czy usunąć rozszerzenie ?"), "Pytanie",
                       kMbYesNo | kMbIconQuestion) == kIdYes)
      (void)K5ClearExtModule(p.Instance(), m);
    return;
  }
  if (v.index == 0 || v.index == 1)
    (void)K5SetExtModuleRunning(p.Instance(), m, static_cast<std::uint8_t>(v.index));
}

QString MapFromText(TK5Page& p, std::uint8_t m) {
  const std::uint8_t from = K5GetExtModuleMapFrom(p.Instance(), m);
  return from == kNone ? QString() : QZeroPad(from + 1, 3);
}
QString MapFromEditText(TK5Page& p, std::uint8_t m) {
  return QString::number(K5GetExtModuleMapFrom(p.Instance(), m) + 1);
}
// The port number typed is the index + 1; 0 or nothing maps no port (index 255). 256 would
// land on the same "none" by wrapping, so numbers outside 0-255 are refused instead.
void MapFromStore(TK5Page& p, std::uint8_t m, const TK5EditValue& v) {
  const std::int64_t n = StrToInt64Val(Ss(v.text));
  if (!InRangeOrBox(n, 0, 255)) return;
  (void)K5SetExtModuleMapFrom(p.Instance(), m, static_cast<std::uint8_t>((n - 1) & 0xFF));
}

using E = TK5EditorKind;
using F = TK5KeyFilter;

const TK5Item kItems[] = {
    {kSec, 1, "Identyfikator  : ", E::None, 0, 0, F::EnterOnly, {}, &IdText},
    {kSec, 2, "Typ            : ", E::None, 0, 0, F::EnterOnly, {}, &TypeText},
    {kSec, 3, "Ilość portów   : ", E::None, 0, 0, F::EnterOnly, {}, &PortsText},
    {kSec, kItemStatus, "Status         : ", E::Combo, 145, 0, F::EnterOnly, kStatusList,
     &StatusText, nullptr, &StatusValue, &StatusStore},
    {kSec, kItemMapFrom, "Mapuj od portu : ", E::Edit, 33, 3, F::EnterOnly, {}, &MapFromText,
     &MapFromEditText, nullptr, &MapFromStore},
};

QString PortLabel(int number) { return QStringLiteral("Port ") + QZeroPad(number, 3) + QStringLiteral(" : "); }

class TK5ExtensionsPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PageExtensions; }
  std::uint8_t CommitKind() const override { return kK5CommitExtensions; }
  std::span<const TK5Item> Items() const override { return kItems; }
  // 119 pixels: the 17 characters of the labels.
  int EditorColumn(std::uint8_t) const override { return 17; }

  // BuildExtensionsTree.
  void Build(TK5TreeModel& nodes) override {
    nodes.BeginUpdate();
    nodes.Clear();
    const int root = nodes.Add(-1, QStringLiteral("Rozszerzenia"), PackNodeTag(0, 0, 0));
    for (std::uint8_t m = 0; m < kModules; ++m) {
      const int group = nodes.Add(root, QStringLiteral("Rozszerzenie ") + QZeroPad(m + 1, 2),
                                  PackNodeTag(kSec, m, 0));
      first_[m] = group;
      for (const TK5Item& row : kItems)
        nodes.Add(group, QString::fromUtf8(row.label), PackNodeTag(kSec, m, row.field));
      const int preview = nodes.Add(group, QStringLiteral("Podgląd"), PackNodeTag(kSec, m, kItemPreview));
      for (std::uint8_t k = 0; k < kPreviewPorts; ++k)
        nodes.Add(preview, kEmptyPort, PackNodeTag(kSec, m, static_cast<std::uint8_t>(kItemPort0 + k)));
    }
    nodes.EndUpdate();
    Dialog().TreeView1->expand(nodes.IndexOf(root));
    opening_ = true;
  }

  // ShowExtensionValues; on opening, the link test that starts the preview.
  void Fill() override {
    ShowValues();
    if (!opening_) return;
    opening_ = false;
    TestLink();
  }
  void Refresh(std::uint32_t) override { ShowValues(); }

  // Only the status and the first mapped port of a filled entry are edited.
  void Launch(int node) override {
    const TK5NodeTag t = UnpackNodeTag(Dialog().TreeNodes->Tag(node));
    if (t.a == kSec && K5GetExtModuleRunning(Instance(), t.b) == 0) {
      Dialog().FreeEditors();
      return;
    }
    TK5Page::Launch(node);
  }

  // ShowExtensionLineStates: false ends the preview until the page is opened again.
  bool StatusTick() override {
    std::array<std::uint8_t, 64> ports{};
    std::array<std::uint8_t, 32> answers{};
    bool ok;
    {
      TK5Inst::TExchangeGuard g(Dialog());
      ok = LockedK5ReadPorts(Instance(), ports.data(), ports.size()) &&
           LockedK5ReadErrorBlock(Instance(), answers.data(), answers.size());
    }
    if (!ok) {
      (void)Dialog().Box(QStringLiteral("Podgląd portów rejestratora niedostępny !"), "Ostrzeżenie",
                         kMbIconWarning);
      return false;
    }
    ShowLineStates(ports.data(), answers.data());
    return true;
  }

  void ShowLineStates(const std::uint8_t* ports, const std::uint8_t* answers) {
    TK5TreeModel& nodes = *Dialog().TreeNodes;
    nodes.BeginTextUpdate();
    for (std::uint8_t m = 0; m < kModules; ++m) {
      const int group = first_[m];
      nodes.SetText(group + kItemStatus,
                    kStatusLabel + (K5ExtensionAnswers(answers, m)
                                        ? StatusText(*this, m)
                                        : QStringLiteral("Błąd komunikacji ( brak roszerzenia )")));
      const std::uint8_t count = K5GetExtModulePorts(Instance(), m);
      if (count < 1 || count > kPreviewPorts || K5GetExtModuleRunning(Instance(), m) != kRunning) continue;
      const int from = K5GetExtModuleMapFrom(Instance(), m);
      for (std::uint8_t k = 0; k < count; ++k)
        nodes.SetText(group + kItemPort0 + k, PortLabel(from + k + 1) + K5LineStateText(ports, m, k));
    }
    nodes.EndTextUpdate();
    Dialog().TreeView1->viewport()->update();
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

 private:
  void ShowValues() {
    TK5TreeModel& nodes = *Dialog().TreeNodes;
    nodes.BeginTextUpdate();
    for (std::uint8_t m = 0; m < kModules; ++m) {
      const int group = first_[m];
      FillRange(group + 1, group + kItemMapFrom);
      for (std::uint8_t k = 0; k < kPreviewPorts; ++k) nodes.SetText(group + kItemPort0 + k, kEmptyPort);
      const std::uint8_t count = K5GetExtModulePorts(Instance(), m);
      if (count < 1 || count > kPreviewPorts) continue;
      const int from = K5GetExtModuleMapFrom(Instance(), m);
      for (std::uint8_t k = 0; k < count; ++k) nodes.SetText(group + kItemPort0 + k, PortLabel(from + k + 1));
    }
    nodes.EndTextUpdate();
    Dialog().TreeView1->viewport()->update();
  }

  void TestLink() {
    TK5Inst& dlg = Dialog();
    dlg.SetStatusText(QStringLiteral("Testuję połączenie z rejetratorem"));
    bool ok;
    {
      TK5Inst::TExchangeGuard g(dlg);
      dlg.SetCursorKind(Qt::WaitCursor);
      ok = LockedK5Connect(Instance(), false, nullptr);
    }
    if (ok) dlg.Timer1->start();
    else
      (void)dlg.Box(QStringLiteral("Podgląd stanu rozszerzeń nie jest dostępny."), "Błąd", kMbIconError);
    dlg.SetStatusText(QStringLiteral("Edycja nastaw rozszerzeń"));
  }

  std::array<int, kModules> first_{};
  bool opening_ = false;
};

}  // namespace

QString K5LineStateText(const std::uint8_t* ports, std::uint8_t m, std::uint8_t k) {
  const std::uint8_t byte = ports[4 * m + k / 2];
  switch ((k % 2 == 0) ? byte >> 4 : byte & 0x0F) {
    case 0: return QStringLiteral("Brak prądu");
    case 1: return QStringLiteral("Polaryzacja A");
    case 2: return QStringLiteral("Polaryzacja B");
    case 3: return QStringLiteral("Dzwonienie");
    case 5: return QStringLiteral("Zmiana polaryzacji A => B");
    case 6: return QStringLiteral("Zmiana polaryzacji B => A");
    default: return {};
  }
}

bool K5ExtensionAnswers(const std::uint8_t* answers, std::uint8_t m) {
  const std::uint8_t byte = answers[8 + m / 2];
  return ((m % 2 == 0) ? byte >> 4 : byte & 0x0F) != 0;
}

std::unique_ptr<TK5Page> MakeK5ExtensionsPage(TK5Inst& dlg) {
  return std::make_unique<TK5ExtensionsPage>(dlg);
}

}  // namespace orv
