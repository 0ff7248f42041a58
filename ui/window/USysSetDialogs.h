#pragma once
// The windows of other areas that the system window opens: the monitor windows, the prompt choice
// (TWavSel), the USB card description (TSetUsb) and the PRI card set-up (TPriSetup), each behind
// one function here, plus the error beep. The window's handlers call only these, so the classes
// behind them can change in this one file.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

namespace orv {

// The monitor windows, in the order of the window's monitor slots.
enum class MonitorWindow : std::uint8_t { Isdn, Syst, Sip, Rtp, Raw, Rec, Bil, Tapi };
inline constexpr std::size_t kMonitorWindows = 8;

// A new monitor window, not shown, without a parent; the caller frees it. It hides itself when the
// operator closes it.
QWidget* CreateMonitorWindow(MonitorWindow kind);

// "Wybierz nagranie" with the names in its list, modal: the chosen entry (WaveIndex) after OK,
// -1 when it was closed otherwise or nothing was chosen.
int ChoosePrompt(QWidget* owner, const QStringList& names);

// "Programowanie karty USB", modal: true after OK, with its four edit fields.
bool DescribeUsbCard(QWidget* owner, std::array<QString, 4>& fields);

// The PRI card set-up of one K6 module (UstawPri), modal.
void SetUpPriCard(QWidget* owner, std::uint8_t module);

// The hexadecimal digits of the control code "Kod" sends: true after OK (the text may be empty).
bool AskControlCode(QWidget* owner, QString& digits);

// The system's error beep; a test may count it instead (an empty function puts the beep back).
void ErrorBeep();
void SetErrorBeepHook(std::function<void()> hook);

}  // namespace orv
