#pragma once
// The windows of other areas that the system window opens: the monitor windows, the prompt choice
// (TWavSel), the USB card description (TSetUsb) and the PRI card set-up (TPriSetup), each behind
// one function here, plus the error beep. The window's handlers call only these, so the classes
// behind them can change in this one file.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace orv {

// The monitor and trace windows. Each opener starts the window's feed, shows the one window of its
// kind and returns when the operator has closed it (the events keep running meanwhile), after the
// feed has stopped and the window is freed. Called again while its window is open, it only brings
// that window to the front. The checks before (recording runs, the channel's type) are the
// caller's; the K6 unit is 1-8, the channel 1-256.
void RunIsdnMonitor(QWidget* owner, std::uint16_t channel);
void RunSystemMonitor(QWidget* owner, std::uint16_t channel);
void RunSipMonitor(QWidget* owner, std::uint8_t unit);
void RunRtpMonitor(QWidget* owner, std::uint8_t unit);
void RunRawMonitor(QWidget* owner, std::uint8_t unit);
void RunRecMonitor(QWidget* owner);
void RunBilMonitor(QWidget* owner);
void RunTapiMonitor(QWidget* owner);
// Closes every monitor window that is open, so the openers waiting for them return (shut-down).
void CloseMonitorWindows();

// "Wybierz nagranie" with the names in its list, modal: the chosen entry (WaveIndex) after OK,
// -1 when it was closed otherwise or nothing was chosen.
int ChoosePrompt(QWidget* owner, const QStringList& names);

// "Programowanie karty USB", modal: true after OK, with the card's text: its four fields, each
// padded with blanks to at least 8 characters, joined.
bool DescribeUsbCard(QWidget* owner, QString& text);

// The PRI card set-up of one K6 module (UstawPri), modal.
void SetUpPriCard(QWidget* owner, std::uint8_t module);

// The hexadecimal digits of the control code "Kod" sends: true after OK (the text may be empty).
bool AskControlCode(QWidget* owner, QString& digits);

// The system's error beep; a test may count it instead (an empty function puts the beep back).
void ErrorBeep();
void SetErrorBeepHook(std::function<void()> hook);

}  // namespace orv
