// The system page's commands: module discovery, the card and PRI buttons, the console with its
// CTI test bench, and the apply routine every settings change of the window ends in.
#include <QMouseEvent>
#include <utility>

#include "core/DateTime.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "server/UK6Registration.h"
#include "ui/EngineOps.h"
#include "ui/billing/URozConf.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/window/USystemSet.h"

namespace orv {
namespace {

constexpr int kApplyDelayMs = 60000;
// The console opens when the labels of " Bufory systemu " are clicked in this order.
constexpr const char* kConsoleOrder[6] = {"Nagrania suma =",    "Nowa rejestracja =", "Nowe nagrania =",
                                          "Nowe rozmowy =",     "Rejestracja suma =", "Rozmowy suma ="};
constexpr int kConsolePage = 3;

std::uint8_t ChosenModule(const QComboBox* modul) { return static_cast<std::uint8_t>(modul->currentIndex() + 1); }

}  // namespace

void TSysSet::SetUpSystemTab() {
  for (int c = 1; c <= 4; ++c) {
    SetTag(CardReinit[static_cast<std::size_t>(c - 1)], 16 + c);
    SetTag(CardTest[static_cast<std::size_t>(c - 1)], 16 + c);
  }
  const auto labels = GroupBox6->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  for (int i = 0; i < 6; ++i) {
    for (QLabel* l : labels) {
      if (l->text() != QString::fromUtf8(kConsoleOrder[i])) continue;
      consoleLabels_[static_cast<std::size_t>(i)] = l;
      l->installEventFilter(this);
    }
  }
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == kConsolePage) TabSheet3Show();
  });
  connect(CheckBox8, &QCheckBox::clicked, this, &TSysSet::CheckBox8Click);
  const struct {
    const char* name;
    void (TSysSet::*click)();
  } tapi[] = {{"Button75", &TSysSet::Button75Click},
              {"Button76", &TSysSet::Button76Click},
              {"Button77", &TSysSet::Button77Click},
              {"Button78", &TSysSet::Button78Click},
              {"Button79", &TSysSet::Button79Click}};
  for (const auto& t : tapi)
    if (auto* b = TabSheet3->findChild<QPushButton*>(QString::fromLatin1(t.name)))
      connect(b, &QPushButton::clicked, this, t.click);
}

bool TSysSet::SystemTabEvent(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton)
    return false;
  for (int i = 0; i < 6; ++i)
    if (watched == consoleLabels_[static_cast<std::size_t>(i)]) ConsoleLabelClick(i + 1);
  return false;
}

// ---- engine and module commands ----------------------------------------------------------------

void TSysSet::Button3Click() {
  std::int32_t code;
  {
    BusyCursor busy;
    code = EngineOps().DiscoverK6Units(0);
  }
  const std::string text = K6DiscoveryErrorText(code);
  if (!text.empty()) (void)ShowTimedBox(Qs(text), QString::fromUtf8("Błąd"), kMbIconError, 5000, kIdOk);
  BusyCursor busy;
  RefreshChannelTreeAll();
  RefreshSystemTree();
  BuildStatusView(FirstChannel(), ViewMode());
}

void TSysSet::Button4Click() { EngineOps().ResetSlotSettings(); }

void TSysSet::Button6Click() { EngineOps().KickWatchdog(); }

void TSysSet::Button35Click(int card) {
  (void)EngineOps().ReinitRecorderCard(ChosenModule(Modul), static_cast<std::uint8_t>(card));
}

void TSysSet::Button51Click(int card) {
  (void)EngineOps().TestRecorderCard(ChosenModule(Modul), static_cast<std::uint8_t>(card));
}

void TSysSet::Button67Click() { (void)EngineOps().ResetPriReceiver(ChosenModule(Modul)); }

void TSysSet::Button68Click() { (void)EngineOps().ResetPriTransmitter(ChosenModule(Modul)); }

void TSysSet::CheckBox2Click() {
  if (CheckBox2->isChecked()) EngineOps().EnablePriCard(ChosenModule(Modul));
  else EngineOps().DisablePriCard(ChosenModule(Modul));
}

void TSysSet::Button83Click() {
  const std::uint8_t module = ChosenModule(Modul);
  // A card that is switched on is not set up: the operator hears why nothing opens.
  if (GetModulePriCard(module) != 0) {
    ErrorBeep();
    return;
  }
  EngineOps().RequestPriCardConfig(module);
  Nested([&] { SetUpPriCard(this, module); });
}

void TSysSet::Button82Click() {
  QString text;
  if (Nested([&] { return DescribeUsbCard(this, text); })) EngineOps().ProgramUsbCard(ChosenModule(Modul), Ss(text));
}

// ---- the console -------------------------------------------------------------------------------

void TSysSet::ConsoleLabelClick(int step) {
  int state = Tag(GroupBox6);
  if (step == 1) {
    state = 1;
  } else if (step < 6) {
    state = state == step - 1 ? step : 0;
  } else {
    if (state == 5) {
      GroupBox6->hide();
      PageControl1->setTabVisible(kConsolePage, true);
    }
    state = 0;
  }
  SetTag(GroupBox6, state);
}

void TSysSet::Button34Click() {
  GroupBox6->show();
  PageControl1->setTabVisible(kConsolePage, false);
}

void TSysSet::TabSheet3Show() {
  const QSignalBlocker detached(CheckBox8);
  CheckBox8->setChecked(GetConsoleWizard() != 0);
}

void TSysSet::CheckBox8Click() {
  const QSignalBlocker detached(CheckBox8);
  SetConsoleWizard(CheckBox8->isChecked() ? 1 : 0);
}

namespace {
QString EditText(const QWidget* page, const char* name) {
  const auto* e = page->findChild<QLineEdit*>(QString::fromLatin1(name));
  return e != nullptr ? e->text() : QString();
}
}  // namespace

void TSysSet::Button75Click() {
  std::string text;
  const std::int32_t r = EngineOps().GetCtiExtensionState(Ss(EditText(TabSheet3, "Edit2")), text);
  StatusLabel(87)->setText(QString::number(r));
  StatusLabel(91)->setText(Qs(text));
}

void TSysSet::Button76Click() {
  const std::int32_t r = EngineOps().SetCtiExtensionState(
      Ss(EditText(TabSheet3, "Edit3")), static_cast<std::uint8_t>(std::max(0, ComboBox2->currentIndex())),
      Ss(EditText(TabSheet3, "Edit5")));
  StatusLabel(88)->setText(QString::number(r));
}

void TSysSet::Button77Click() {
  std::string text;
  const std::int32_t r = EngineOps().GetCtiLineState(Ss(EditText(TabSheet3, "Edit4")), text);
  StatusLabel(89)->setText(QString::number(r));
  StatusLabel(92)->setText(Qs(text));
}

void TSysSet::Button78Click() { StatusLabel(90)->setText(QString::number(EngineOps().CtiProcessOnce())); }

void TSysSet::Button79Click() {
  std::string text;
  const std::int32_t r = EngineOps().GetCtiConnectionState(
      Ss(EditText(TabSheet3, "Edit6")), static_cast<std::uint8_t>(std::max(0, ComboBox3->currentIndex())), text);
  StatusLabel(93)->setText(QString::number(r));
  StatusLabel(94)->setText(Qs(text));
}

// ---- apply -------------------------------------------------------------------------------------

void TSysSet::SettingsChanged() {
  Zastosuj->setEnabled(true);
  // The save comes 60 s after the first change since the last one, however many follow.
  if (Timer5->isActive()) return;
  applyDueMs_ = TickMs() + kApplyDelayMs;
  Timer5->start(kApplyDelayMs);
}

void TSysSet::Timer5Timer() {
  const std::uint64_t now = TickMs();
  if (now < applyDueMs_) {
    Timer5->start(static_cast<int>(std::min<std::uint64_t>(applyDueMs_ - now, kApplyDelayMs)));
    return;
  }
  ZastosujClick();
}

void TSysSet::ZastosujClick() {
  (void)EngineOps().SaveAllSettings();
  for (std::uint8_t unit = 1; unit <= 8; ++unit) (void)EngineOps().WriteK6UnitConfig(unit);
  Timer5->stop();
  Timer5->setInterval(kApplyDelayMs);
  Zastosuj->setEnabled(false);
  if (std::exchange(billingTablesChanged_, false)) StatusLine->setText(QString::fromUtf8(kBillingTablesNote));
}

}  // namespace orv
