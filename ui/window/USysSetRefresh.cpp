// The status refresh of the system window (Timer1, every 100 ms from the first showing on): the
// engine buttons and caption, the page in front (on the channel page only the sixteen rows of the
// current view), and the W8 script debugger's boxes.
#include <mutex>

#include "billing/UFinishedCalls.h"
#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"
#include "platform/Mutex.h"
#include "ui/EngineOps.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/window/UStatusFormat.h"
#include "ui/window/UStatusPanel.h"
#include "ui/window/USysSetTexts.h"
#include "ui/window/USystemSet.h"

namespace orv {
namespace {

QColor ColourOf(StatusColour c, const QWidget* w) {
  switch (c) {
    case StatusColour::Blue: return QColor(0, 0, 255);
    case StatusColour::Red: return QColor(255, 0, 0);
    case StatusColour::Fuchsia: return QColor(255, 0, 255);
    case StatusColour::Lime: return QColor(0, 255, 0);
    case StatusColour::Green: return QColor(0, 128, 0);
    case StatusColour::ButtonFace: return w->palette().color(QPalette::Button);
    case StatusColour::Black: break;
  }
  return QColor(0, 0, 0);
}

// Labels and bars are written only when their content changes, so a tick costs little.
void SetText(QLabel* l, const QString& t) {
  if (l->text() != t) l->setText(t);
}
void SetText(QLabel* l, const std::string& t) { SetText(l, Qs(t)); }
void SetText(QLabel* l, const char* t) { SetText(l, QString::fromUtf8(t)); }
void SetHint(QWidget* w, const QString& t) {
  if (w->toolTip() != t) w->setToolTip(t);
}
void SetForeground(QWidget* w, StatusColour c) {
  const QColor colour = ColourOf(c, w);
  if (w->palette().color(QPalette::WindowText) == colour) return;
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  w->setPalette(p);
}
void SetBackground(QWidget* w, StatusColour c) {
  const QColor colour = ColourOf(c, w);
  if (w->palette().color(QPalette::Window) == colour) return;
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
}
void SetFontStyle(QWidget* w, bool italic, bool underline) {
  if (w->font().italic() == italic && w->font().underline() == underline) return;
  QFont f = w->font();
  f.setItalic(italic);
  f.setUnderline(underline);
  w->setFont(f);
}
// CR-separated lines of the original texts as a label shows them.
QString Lines(const std::string& t) { return Qs(t).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

std::uint32_t TickNow() { return static_cast<std::uint32_t>(TickMs()); }

template <class F>
std::array<std::uint32_t, 8> PerModule(F f) {
  std::array<std::uint32_t, 8> v{};
  for (std::uint8_t m = 1; m <= 8; ++m) v[m - 1] = f(m);
  return v;
}

}  // namespace

void TSysSet::Timer1Timer() {
  // Off while the tick runs: no tick overlaps another, and the refresh waits while a box of this
  // tick is open.
  Timer1->stop();
  RefreshEngineState();
  switch (PageControl1->currentIndex()) {
    case 0: RefreshChannelPage(); break;
    case 1: RefreshSystemPage(); break;
    case 2: RefreshP7Page(); break;
    case 3: RefreshConsolePage(); break;
    default: break;
  }
  ScriptDebuggerCheck();
  Timer1->start();
}

void TSysSet::RefreshEngineState() {
  if (GetSystemStopped() != 0) ShowEngineStopped();
  else ShowEngineRunning();
}

void TSysSet::RefreshSystemPage() {
  const bool running = GetSystemStopped() == 0;
  std::string text;
  if (K5LinkText(GetK5Enabled() != 0, GetK5LinkState(), text)) SetText(K5Status, text);
  const std::uint32_t now = TickNow();
  if (running) {
    const std::uint32_t reply = GetP7ReplyTick();
    if (reply != 0) SetText(P7Status, std::to_string(now - reply) + "ms");
    else SetText(P7Status, GetP7Enabled() != 0 ? "Błąd komunikacji" : "Zatrzymany");
  }
  SetText(T4Status, running ? std::to_string(GetCtiResult()) : std::string("Zatrzymany"));
  const std::uint8_t exportMode = GetAutoExportMode();
  const bool sql = exportMode == 3 || exportMode == 4 || GetCallerIdFromDatabase() != 0 ||
                   GetCtiDatabaseLink() != 0;
  SetText(StatSQL, sql ? "Uruchomione" : "Zatrzymane");
  const std::uint8_t sqlState = GetSqlState();
  if (SqlStateText(sqlState, text)) SetText(SQLStatus, text);
  SetText(TypSQL, sqlState == 2 ? GetSqlServerInfo() : std::string());

  (void)CloseK6RateWindow(now);
  SetText(StatusLabel(39), ByteCounterText(GetK6BytesReceived()));
  SetText(StatusLabel(40), CommandCounterText(GetK6CommandsReceived()));
  SetText(StatusLabel(41), std::to_string(GetK6ReceiveRate()) + "kB/s");
  SetText(StatusLabel(8), ByteCounterText(GetK6BytesSent()));
  SetText(StatusLabel(11), CommandCounterText(GetK6CommandsSent()));
  SetText(StatusLabel(10), std::to_string(GetK6SendRate()) + "kB/s");
  // A unit bound by the discovery ('R') has no link loop or error flags of this kind.
  auto notR = [](std::uint8_t m, std::uint32_t v) { return GetModuleKind(m) == 'R' ? 0u : v; };
  SetText(StatusLabel(43), ModuleListText(PerModule([&](std::uint8_t m) { return notR(m, GetModuleSyncCount(m)); })));
  SetText(StatusLabel(62), ModuleListText(PerModule(GetModuleBufferLevel)));
  SetText(StatusLabel(46), ModuleListText(PerModule(GetModuleLinkQuality)));
  SetText(StatusLabel(105), ModuleListText(PerModule([&](std::uint8_t m) { return notR(m, GetModuleErrorFlags(m)); })));
  SetText(StatusLabel(44), ModuleListText(PerModule(GetModuleBufferFullCount)));
  SetText(StatusLabel(61), ModuleListText(PerModule(GetModuleWatchdogCount)));
  SetText(StatusLabel(9), ModuleListText(PerModule(GetModuleWatchdog2Count)));
  SetText(StatusLabel(45), std::to_string(GetUsbResetCount()));
  SetText(StatusLabel(47), std::to_string(GetAnalogResetCount()));
  SetText(StatusLabel(48), std::to_string(GetIsdnResetCount()));
  SetText(StatusLabel(103), std::to_string(GetSystemResetCount()));
  std::array<ModuleSync, 8> sync{};
  for (std::uint8_t m = 1; m <= 8; ++m)
    sync[m - 1] = {GetModuleKind(m), GetModuleLinkState(m), GetModuleTxSyncState(m)};
  SetText(StatusLabel(28), ModuleSyncText(sync));
  SetHint(StatusLabel(28), Qs(ModuleSyncHint(sync)));
  static constexpr int kModuleLabels[8] = {35, 36, 37, 80, 95, 96, 97, 98};
  for (std::uint8_t m = 1; m <= 8; ++m) {
    QLabel* l = StatusLabel(kModuleLabels[m - 1]);
    const std::uint8_t state = GetModuleState(m);
    SetText(l, QHexPad(state, 2));
    SetForeground(l, ModuleStateColour(state));
  }

  // Each table is counted under the call-queue lock on its own.
  int used;
  {
    MutexLock l(CallQueueLock());
    used = CountUsedRecordingSlots();
  }
  SetText(StatusLabel(17), QString::number(used));
  {
    MutexLock l(CallQueueLock());
    used = CountUsedPendingCallSlotsLocked();
  }
  SetText(StatusLabel(18), QString::number(used));
  {
    MutexLock l(CallQueueLock());
    used = CountUsedFinishedCallSlots();
  }
  SetText(StatusLabel(19), QString::number(used));
  SetText(StatusLabel(33), QString::number(GetRecordingsTotal()));
  SetText(StatusLabel(63), QString::number(GetCallsTotal()));
  SetText(StatusLabel(64), QString::number(GetRegistrationsTotal()));
  const struct {
    int label;
    DriveUsage drive;
  } drives[3] = {{78, DriveUsage::Recordings}, {77, DriveUsage::Buffer}, {76, DriveUsage::Data}};
  for (const auto& d : drives) {
    const std::uint8_t percent = GetDriveUsage(d.drive);
    SetText(StatusLabel(d.label), QString::number(percent) + QLatin1Char('%'));
    SetForeground(StatusLabel(d.label), DriveColour(percent));
  }

  const bool pri = GetModulePriCard(static_cast<std::uint8_t>(Modul->currentIndex() + 1)) != 0;
  if (CheckBox2->isChecked() != pri) {
    // Set without its click handler, so the refresh never switches a card.
    const QSignalBlocker detached(CheckBox2);
    CheckBox2->setChecked(pri);
  }
}

void TSysSet::RefreshP7Page() {
  const bool watch = GetP7Enabled() != 0 && GetSystemStopped() == 0;
  const std::uint32_t now = TickNow();
  for (int i = 0; i < kP7Rows; ++i) {
    const auto n = static_cast<std::uint8_t>(i + 1);
    const std::uint8_t first = GetP7ModuleFirstChannel(n);
    const std::uint8_t ports = GetP7ModulePortCount(n);
    const std::uint16_t id = GetP7ModuleId(n);
    const bool active = GetP7ModuleActive(n) != 0;
    if (MAc[i]->isChecked() != active) {
      const QSignalBlocker detached(MAc[i]);
      MAc[i]->setChecked(active);
    }
    // A mapping still being typed is the operator's until it is stored.
    if (!P7MappingPending(n)) {
      const QString ix = ports == 0 ? QStringLiteral("???") : QZeroPad(first + 1, 3);
      if (MIx[i]->text() != ix) MIx[i]->setText(ix);
    }
    SetText(MZx[i], ports == 0 ? QStringLiteral("..???") : QStringLiteral("..") + QZeroPad(first + ports, 3));
    SetText(MId[i], id == 0 ? QString() : QHexPad(id, 3));
    const bool late = watch && id != 0 && GetP7ModuleTimeout(n) < now;
    SetBackground(MId[i], late ? StatusColour::Red : StatusColour::ButtonFace);
    SetText(MPr[i], ports == 0 ? QStringLiteral("??") : QZeroPad(ports, 2));
    SetText(MTp[i], GetP7ModuleStatus(n) == '-'
                        ? QString::fromUtf8("\"K5-\" Polaryzacja, dzwonienie, wybieranie dekadowe")
                        : QStringLiteral("??"));
  }
}

void TSysSet::RefreshConsolePage() {
  for (std::uint8_t m = 1; m <= 8; ++m) {
    const bool bound = GetModuleKind(m) == 'R';
    SetText(StatusLabel(110 + m), bound ? QString::number(GetModuleSyncCount(m)) : QStringLiteral("-"));
    SetText(StatusLabel(126 + m), bound ? QHexPad(GetModuleErrorFlags(m), 8) : QStringLiteral("-"));
  }
}

void TSysSet::RefreshChannelPage() {
  const int first = FirstChannel();
  const int view = ViewMode();
  const std::uint16_t trace = GetIsdnTraceChannel();
  const std::uint8_t listen = GetListenChannel();
  for (int r = 0; r < kRows; ++r) {
    const int c = first + r;
    if (c > kTreeChannels) break;
    const auto ch = static_cast<std::uint16_t>(c);
    switch (view) {
      case 0: {
        std::uint16_t level = 0;
        switch (Tag(LevCh[r])) {
          case 1: {
            const std::uint32_t count = GetChannelLevelCount(ch);
            level = count == 0 ? 0 : static_cast<std::uint16_t>(GetChannelLevelSum(ch) / count);
            break;
          }
          case 2: level = GetChannelLevelMax(ch); break;
          default: level = GetChannelRecLevel(ch); break;
        }
        const int position = std::min((level >> 8) & 255, 128);
        if (LevCh[r]->value() != position) LevCh[r]->setValue(position);

        const bool recording = GetChannelRecordingActive(ch) != 0;
        SetText(RTime[r], SampleTimeText(GetChannelRecordedSamples(ch)));
        SetForeground(RTime[r], recording ? StatusColour::Red : StatusColour::Black);
        SetFontStyle(RTime[r], recording && GetChannelRecPaused(ch) != 0, c == listen);

        const std::uint8_t kind = GetModuleKind(static_cast<std::uint8_t>((c - 1) / 32 + 1));
        SetForeground(Kanal[r], ChannelInTrace(c, trace, kind) ? StatusColour::Blue : StatusColour::Black);

        SetText(PTime[r], SampleTimeText(GetChannelPlayedSamples(ch)));
        SetForeground(PTime[r], GetChannelPlaybackActive(ch) == 0 ? StatusColour::Black
                                : GetChannelPlayAutoStop(ch) != 0 ? StatusColour::Lime
                                                                  : StatusColour::Green);
        SetText(CData[r], ScriptStateText(GetScriptRunning(ch) != 0, GetScriptError(ch) != 0,
                                          GetScriptProgramCounter(ch)));
        SetText(MData[r], P7LineStateText(GetP7LineState(ch)));
        SetText(RData[r], K5LineStateText(GetK5LineState(GetChannelK5Line(ch))));
        TSignalCall call{};
        (void)ReadSignalRecord(ch, call);
        const CallHintData hint{call.BChannel, call.Tei, call.Crv, call.Incoming != 0,
                                call.CalledNumber.Get(), call.CallingNumber.Get(),
                                call.ConnectedNumber.Get(), call.Connected != 0};
        SetHint(Typ[r], Qs(TypHintText(hint)));
        break;
      }
      case 1: {
        const std::uint8_t model = GetChannelPhoneModel(ch);
        const LcdLayout lay = LcdLayoutFor(model, r + 1);
        if (lay.known && LCD[r]->width() != lay.width) {
          StatusPanel->PlaceDisplay(r + 1, lay.top, lay.width, lay.height);
          QFont f = LCD[r]->font();
          f.setPointSize(lay.fontSize);
          LCD[r]->setFont(f);
          LCD[r]->setToolTip(QString::fromUtf8(lay.hint));
          LCD[r]->setVisible(true);
        }
        std::array<std::string, 6> lines;
        for (std::uint8_t i = 0; i < 6; ++i) lines[i] = GetChannelPhoneLcd(ch, i);
        SetText(LCD[r], Lines(LcdText(model, lines)));
        PhoneStateData p{};
        p.state[0] = GetChannelPhoneState(ch, 0);
        p.state[1] = GetChannelPhoneState(ch, 1);
        for (std::uint8_t k = 1; k <= 24; ++k) p.keys[k - 1] = GetChannelPhoneKey(ch, k);
        p.intercom = GetChannelPhoneIntercom(ch);
        p.ring = GetChannelPhoneRing(ch);
        p.spPhone = GetChannelPhoneSpPhone(ch);
        p.autoAnswer = GetChannelPhoneAutoAnswer(ch);
        p.autoDial = GetChannelPhoneAutoDial(ch);
        p.fwdDnd = GetChannelPhoneFwdDnd(ch);
        p.conf = GetChannelPhoneConf(ch);
        p.message = GetChannelPhoneMessage(ch);
        SetText(SData[r], PhoneStateText(p));
        break;
      }
      case 2:
        SetText(DTMF[r], GetChannelDtmf(ch));
        SetText(SData[r], GetChannelClip(ch));
        break;
      case 3:
        SetText(DTMF[r], NameOrNumber(kChannelControlModeTexts, GetChannelControlMode(ch)));
        SetText(SData[r], PairingText(GetChannelPabxPairing(ch), c, GetChannelNumber(ch),
                                      GetChannelK5Line(ch), GetChannelCtiLine(ch)));
        SetText(Info[r], GetScriptInfo(ch));
        break;
      case 4: {
        const std::uint8_t mode = GetChannelPabxPairing(ch);
        SetText(DTMF[r], CtiInfoText(mode, GetChannelNumber(ch), GetChannelCtiLine(ch)));
        if (mode == 2 || mode == 3 || mode == 6) {
          const CrmState s{GetCrmDirection(ch),       GetCrmNumber(ch),
                           GetCrmActive(ch) != 0,    GetCrmRinging(ch) != 0,
                           GetCrmConnected(ch) != 0, Now() - GetCrmStateTime(ch),
                           GetCrmLecturer(ch)};
          SetText(SData[r], CrmLineText(s));
        } else {
          SetText(SData[r], QStringLiteral("---"));
        }
        break;
      }
      default: break;
    }
  }
}

void TSysSet::ScriptDebuggerCheck() {
  if (GetScriptDebug() == 0) return;
  std::uint16_t c = 1;
  for (; c <= kTreeChannels; ++c)
    if (GetScriptError(c) != 0 || GetScriptDebugPause(c) != 0) break;
  if (c > kTreeChannels) return;
  const bool error = GetScriptError(c) != 0;
  const bool pause = GetScriptDebugPause(c) != 0;
  const QString message = Qs(GetScriptMessage(c));
  auto debugOff = [this] {
    CheckBox11->setChecked(false);
    EngineOps().SetW8DebugChannel(false);
  };
  // A box that closes by its time-out counts as "Tak"; a box that could not be shown (another is
  // open) clears the flag all the same, so the next report of the channel waits for its turn.
  if (error) {
    if (ShowTimedBox(message, QString::fromUtf8("Błąd"), kMbYesNo | kMbIconError, 30000, kIdYes) == kIdNo)
      debugOff();
    EngineOps().ClearW8ChannelError(c);
  }
  if (pause) {
    if (ShowTimedBox(message, QStringLiteral("Debug Print"), kMbYesNo, 30000, kIdYes) == kIdNo) debugOff();
    EngineOps().ClearW8ChannelState(c);
  }
}

}  // namespace orv
