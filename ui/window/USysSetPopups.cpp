// The pop-up menus of the channel rows (channel, system phone, DTMF) and of the system page's
// status lines: each item is one engine operation on the row's channel or its module, and the
// monitor items open their window with its feed running while it is open.
#include <QApplication>
#include <QDialog>

#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "ui/EngineOps.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/window/USystemSet.h"

namespace orv {
namespace {

constexpr std::uint32_t kInfoTimeoutMs = 30000;
constexpr std::uint32_t kListenTimeoutMs = 60000;

// The system phone's control codes, by submenu.
struct ControlItem {
  const char* submenu;
  const char* text;
  std::uint8_t code;
};
constexpr ControlItem kControlItems[] = {
    {"Sterujące", "SP-Phone", 35},      {"Sterujące", "Intercom", 92},
    {"Sterujące", "Conf", 64},          {"Sterujące", "Fwd/Dnd", 67},
    {"Sterujące", "Save", 69},          {"Sterujące", "Message", 70},
    {"Sterujące", "Transfer", 32},      {"Sterujące", "Pause", 66},
    {"Sterujące", "Auto Dial/Store", 68}, {"Sterujące", "Auto Answer/Mute", 34},
    {"Sterujące", "Hold", 65},          {"Sterujące", "Redial", 33},
    {"Cyfry", "1", 17},                 {"Cyfry", "2", 18},
    {"Cyfry", "3", 19},                 {"Cyfry", "4", 20},
    {"Cyfry", "5", 21},                 {"Cyfry", "6", 22},
    {"Cyfry", "7", 23},                 {"Cyfry", "8", 24},
    {"Cyfry", "9", 25},                 {"Cyfry", "0", 26},
    {"Cyfry", "*", 27},                 {"Cyfry", "#", 28},
    {"Klawisze", "CO-01", 80},          {"Klawisze", "CO-02", 81},
    {"Klawisze", "CO-03", 82},          {"Klawisze", "CO-04", 83},
    {"Klawisze", "CO-05", 84},          {"Klawisze", "CO-06", 85},
    {"Klawisze", "CO-07", 86},          {"Klawisze", "CO-08", 87},
    {"Klawisze", "CO-09", 88},          {"Klawisze", "CO-10", 89},
    {"Klawisze", "CO-11", 90},          {"Klawisze", "CO-12", 91},
    {"Funkcyjne", "F1", 48},            {"Funkcyjne", "F2", 49},
    {"Funkcyjne", "F3", 50},            {"Funkcyjne", "F4", 51},
    {"Funkcyjne", "F5", 52},            {"Funkcyjne", "F6", 53},
    {"Funkcyjne", "F7", 54},            {"Funkcyjne", "F8", 55},
    {"Funkcyjne", "F9", 56},            {"Funkcyjne", "F10", 57},
    {"Funkcyjne", "F11", 58},           {"Funkcyjne", "F12", 59},
    {"Rozkazy", "Hook On", 129},        {"Rozkazy", "Hook Off", 128},
    {"Rozkazy", "Flash On", 131},       {"Rozkazy", "Flash Off", 130},
    {"Rozkazy", "Prog On", 133},        {"Rozkazy", "Prog Off", 132},
    {"Rozkazy", "Flash 100ms", 145},    {"Rozkazy", "Flash 200ms", 146},
    {"Rozkazy", "Flash 300ms", 147},    {"Rozkazy", "Flash 400ms", 148},
    {"Rozkazy", "Flash 500ms", 149},    {"Rozkazy", "Flash 600ms", 150},
    {"Rozkazy", "Flash 700ms", 151},    {"Rozkazy", "Flash 800ms", 152},
    {"Rozkazy", "Flash 900ms", 153},    {"Rozkazy", "Watch-Dog (P)", 160},
    {"Rozkazy", "Watch-Dog (P+H)", 161},
};
constexpr const char* kControlSubmenus[] = {"Sterujące", "Cyfry", "Klawisze", "Funkcyjne", "Rozkazy"};

// The channel popup's items that act on one channel; hidden for a channel above 256.
constexpr const char* kChannelPopupItems[] = {"RecStart1", "RecStop1",     "RecBreak1", "RecPause1",
                                         "PoziomAudio1", "PlayStart1", "PlayStop1", "IsdnDebug1",
                                         "Podsluch1",  "BezPodsluchu1"};

void InfoBox(const char* text) {
  (void)ShowTimedBox(QString::fromUtf8(text), QStringLiteral("Informacja"), kMbIconInformation, kInfoTimeoutMs,
                     kIdOk);
}

bool TypeHas(std::uint16_t channel, std::initializer_list<const char*> parts) {
  const std::string type = GetChannelType(channel);
  for (const char* p : parts)
    if (type.find(p) != std::string::npos) return true;
  return false;
}

std::uint8_t ModuleOf(int channel) { return static_cast<std::uint8_t>((channel - 1) / 32 + 1); }

}  // namespace

int TSysSet::PopupChannel(int row) const { return ScrollBar1->value() + row; }

void TSysSet::SetUpPopups() {
  // The channel popup also opens on the row's type and times.
  for (int r = 0; r < kRows; ++r)
    for (QLabel* l : {Typ[r], RTime[r], PTime[r]}) AttachPopup(l, PopupMenu1, r + 1);
  // The status lines' monitors open on every label of their line.
  for (QLabel* l : {TypK6, StatK6}) AttachPopup(l, PopupMenu6, 0);
  for (QLabel* l : {TypK5, StatK5}) AttachPopup(l, PopupMenu5, 0);
  for (QLabel* l : {TypT4, StatT4}) AttachPopup(l, PopupMenu4, 0);
  if (QAction* pause = PopupMenu1->findChild<QAction*>(QStringLiteral("RecPause1"))) pause->setCheckable(true);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TSysSet::PopupMenu1Popup);

  QAction* code = PopupMenu2->addAction(QStringLiteral("Kod"));
  code->setObjectName(QStringLiteral("Kod1"));
  connect(code, &QAction::triggered, this, [this] { PopupAction(QStringLiteral("Kod1"), popupRow_); });
  for (const char* title : kControlSubmenus) {
    QMenu* sub = PopupMenu2->addMenu(QString::fromUtf8(title));
    for (const ControlItem& item : kControlItems) {
      if (std::string_view(item.submenu) != title) continue;
      QAction* a = sub->addAction(QString::fromUtf8(item.text));
      const QString name = QStringLiteral("Code%1").arg(item.code);
      a->setObjectName(name);
      SetTag(a, item.code);
      connect(a, &QAction::triggered, this, [this, name] { PopupAction(name, popupRow_); });
    }
  }
  QAction* trace = PopupMenu2->addAction(QString::fromUtf8("System Kanał \"D\""));
  trace->setObjectName(QStringLiteral("SystemKanaD1"));
  connect(trace, &QAction::triggered, this, [this] { PopupAction(QStringLiteral("SystemKanaD1"), popupRow_); });
}

void TSysSet::PopupMenu1Popup() {
  const int c = PopupChannel(popupRow_);
  for (const char* name : kChannelPopupItems)
    if (QAction* a = PopupMenu1->findChild<QAction*>(QString::fromLatin1(name))) a->setVisible(c <= kTreeChannels);
  if (c > kTreeChannels) return;
  if (QAction* pause = PopupMenu1->findChild<QAction*>(QStringLiteral("RecPause1")))
    pause->setChecked(GetChannelRecPaused(static_cast<std::uint16_t>(c)) != 0);
}

void TSysSet::PopupAction(const QString& action, int row) {
  const int c = PopupChannel(row);
  const auto ch = static_cast<std::uint16_t>(c);
  EngineOperations& ops = EngineOps();
  const bool running = !Button1->isEnabled();

  // The system page's monitors (row 0: opened on a status line).
  if (action == QLatin1String("Podgldnagra1")) {
    Nested([this] { RunRecMonitor(this); });
    return;
  }
  if (action == QLatin1String("Podgldbillingu1")) {
    Nested([this] { RunBilMonitor(this); });
    return;
  }
  if (action == QLatin1String("PodgldkomunikatwTAPICTI1")) {
    if (!GetCtiDriver().empty()) Nested([this] { RunTapiMonitor(this); });
    return;
  }

  if (action.startsWith(QLatin1String("Code"))) {
    const QAction* a = PopupMenu2->findChild<QAction*>(action);
    if (a != nullptr) ops.SendChannelControl(ch, static_cast<std::uint8_t>(Tag(a)));
    return;
  }
  if (action == QLatin1String("Kod1")) {
    QString digits;
    if (!Nested([&] { return AskControlCode(this, digits); })) return;
    const std::int64_t code = StrToInt64Val("$" + Ss(digits));
    if (InRangeOrBox(code, 0, 255)) ops.SendChannelControl(ch, static_cast<std::uint8_t>(code));
    return;
  }

  if (action == QLatin1String("RecStart1")) ops.StartChannelRecording(ch);
  else if (action == QLatin1String("RecStop1")) ops.StopChannelRecording(ch);
  else if (action == QLatin1String("RecBreak1")) ops.BreakChannelRecording(ch);
  else if (action == QLatin1String("RecPause1")) {
    ops.ToggleChannelPause(ch);
    if (QAction* pause = PopupMenu1->findChild<QAction*>(action))
      pause->setChecked(c <= kTreeChannels && GetChannelRecPaused(ch) != 0);
  } else if (action == QLatin1String("PoziomAudio1")) ops.SetChannelAudioLevel(ch);
  else if (action == QLatin1String("PlayStart1")) {
    std::vector<std::string> names;
    ops.ListWavePrompts(names);
    QStringList list;
    for (const std::string& n : names) list.push_back(Qs(n));
    const int chosen = Nested([&] { return ChoosePrompt(this, list); });
    if (chosen >= 0 && chosen < static_cast<int>(names.size()))
      ops.StartChannelPlayback(ch, names[static_cast<std::size_t>(chosen)] + ".wav");
  } else if (action == QLatin1String("PlayStop1")) ops.StopChannelPlayback(ch);
  else if (action == QLatin1String("Podsluch1")) {
    if (!ops.StartLiveListen(ch))
      (void)ShowTimedBox(QString::fromUtf8("Problemy z systemem dźwiękowym komputera, podsłuch niedostępny."),
                         QString::fromUtf8("Błąd"), kMbIconError, kListenTimeoutMs, kIdOk);
  } else if (action == QLatin1String("BezPodsluchu1")) ops.StopLiveListen();
  else if (action == QLatin1String("W8Reset1")) ops.ReloadChannelProgram(ch);
  else if (action == QLatin1String("Wyczysc1")) ops.ClearChannelDtmf(ch);
  else if (action == QLatin1String("IsdnDebug1")) {
    if (!running) return;
    // The D channel of a line is traced on the odd channel of its pair.
    const auto odd = static_cast<std::uint16_t>(c + c % 2 - 1);
    if (!TypeHas(odd, {"ISDN", "SYNC", "DATA"})) {
      InfoBox("Podgląd kanału \"D\" jest dostępny tylko dla linii Isdn.");
      return;
    }
    Nested([this, odd] { RunIsdnMonitor(this, odd); });
  } else if (action == QLatin1String("SystemKanaD1")) {
    if (!TypeHas(ch, {"ANAL"})) {
      InfoBox("Podgląd kanału \"D\" jest dostępny tylko dla linii analogowego aparatu systemowego.");
      return;
    }
    Nested([this, ch] { RunSystemMonitor(this, ch); });
  } else if (action == QLatin1String("PodgldSIP1") || action == QLatin1String("PodgldRTP1") ||
             action == QLatin1String("PodgldRAW1")) {
    if (!running) return;
    const std::uint8_t module = ModuleOf(c);
    if (action == QLatin1String("PodgldSIP1")) {
      if (!TypeHas(ch, {"VOIP"})) return InfoBox("Podgląd \"SIP\" jest dostępny tylko dla linii VoIP.");
      Nested([this, module] { RunSipMonitor(this, module); });
    } else if (action == QLatin1String("PodgldRTP1")) {
      if (!TypeHas(ch, {"VOIP"})) return InfoBox("Podgląd \"RTP\" jest dostępny tylko dla linii VoIP.");
      Nested([this, module] { RunRtpMonitor(this, module); });
    } else {
      if (!TypeHas(ch, {"VOIP"})) return InfoBox("Podgląd \"RAW\" jest dostępny tylko dla linii VoIP.");
      Nested([this, module] { RunRawMonitor(this, module); });
    }
  }
}

// ---- the shut-down's end of the window's waits -------------------------------------------------

void TSysSet::EndNestedLoops() {
  CloseMonitorWindows();
  // Modal dialogs of the window answer as if cancelled.
  for (int i = 0; i < 8; ++i) {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (d == nullptr || !d->isVisible()) break;
    d->reject();
  }
}

}  // namespace orv
