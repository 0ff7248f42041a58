// Each function below is the one place that names the class of its window.
#include "ui/window/USysSetDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <mutex>

#include "ui/dialogs/UMonitorOpen.h"
#include "ui/dialogs/UPriSetup.h"
#include "ui/dialogs/USetUsb.h"
#include "ui/dialogs/UWavSel.h"

namespace orv {
namespace {

std::mutex g_beepLock;
std::function<void()> g_beep;

}  // namespace

void RunIsdnMonitor(QWidget* owner, std::uint16_t channel) { OpenIsdnTrace(owner, channel); }
void RunSystemMonitor(QWidget* owner, std::uint16_t channel) { OpenSystemTrace(owner, channel); }
void RunSipMonitor(QWidget* owner, std::uint8_t unit) { OpenSipMonitor(owner, unit); }
void RunRtpMonitor(QWidget* owner, std::uint8_t unit) { OpenRtpMonitor(owner, unit); }
void RunRawMonitor(QWidget* owner, std::uint8_t unit) { OpenRawMonitor(owner, unit); }
void RunRecMonitor(QWidget* owner) { OpenRecMonitor(owner); }
void RunBilMonitor(QWidget* owner) { OpenBilMonitor(owner); }
void RunTapiMonitor(QWidget* owner) { OpenCtiTrace(owner); }

void CloseMonitorWindows() {
  for (const char* name : {"Isdn", "Syst", "MonitorSIP", "MonitorRTP", "MonitorRAW", "MonitorRec", "MonitorBil", "Tapi"})
    if (QWidget* w = OpenMonitorWindow(name)) w->close();
}

int ChoosePrompt(QWidget* owner, const QStringList& names) {
  TWavSel d(owner);
  d.ListBox1->addItems(names);
  if (d.exec() != TWavSel::kOk) return -1;
  return d.WaveIndex >= 0 && d.WaveIndex < names.size() ? d.WaveIndex : -1;
}

bool DescribeUsbCard(QWidget* owner, QString& text) {
  TSetUsb d(owner);
  if (d.exec() != TSetUsb::kOk) return false;
  text = QString::fromStdString(d.CardText());
  return true;
}

void SetUpPriCard(QWidget* owner, std::uint8_t module) {
  TPriSetup d(owner);
  d.UstawPri(module);
}

bool AskControlCode(QWidget* owner, QString& digits) {
  QInputDialog d(owner);
  d.setObjectName(QStringLiteral("KodDialog"));
  d.setWindowTitle(QStringLiteral("Kod"));
  d.setLabelText(QString::fromUtf8("Kod szesnastkowy :"));
  d.setInputMode(QInputDialog::TextInput);
  d.setOkButtonText(QStringLiteral("OK"));
  d.setCancelButtonText(QStringLiteral("Anuluj"));
  if (d.exec() != QDialog::Accepted) return false;
  digits = d.textValue();
  return true;
}

void ErrorBeep() {
  std::function<void()> hook;
  {
    std::lock_guard l(g_beepLock);
    hook = g_beep;
  }
  if (hook) hook();
  else QApplication::beep();
}

void SetErrorBeepHook(std::function<void()> hook) {
  std::lock_guard l(g_beepLock);
  g_beep = std::move(hook);
}

}  // namespace orv
