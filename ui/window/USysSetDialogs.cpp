// Until the operator dialogs' own classes are wired in here, small stand-ins carry the same
// captions, controls and results: each function below is the one place that names a class.
#include "ui/window/USysSetDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <memory>
#include <mutex>

#include "ui/EngineOps.h"

namespace orv {
namespace {

// A monitor window that hides itself when closed, as the real ones do.
class MonitorStandIn final : public QWidget {
 public:
  MonitorStandIn(const char* name, const QString& caption) : QWidget(nullptr, Qt::Window) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    resize(480, 240);
    auto* text = new QLabel(caption, this);
    text->setGeometry(8, 8, 460, 20);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    hide();
  }
};

// Two buttons, OK and "Anuluj", under the dialog's controls.
QDialogButtonBox* OkCancel(QDialog* d) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
  box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}

std::mutex g_beepLock;
std::function<void()> g_beep;

}  // namespace

namespace {

// The monitor windows, in the order of the openers' slots.
enum class MonitorWindow : std::uint8_t { Isdn, Syst, Sip, Rtp, Raw, Rec, Bil, Tapi };
constexpr std::size_t kMonitorWindows = 8;
// The window each opener has open (GUI thread only).
std::array<QWidget*, kMonitorWindows> g_openMonitors{};

QWidget* CreateMonitorWindow(MonitorWindow kind) {
  switch (kind) {
    case MonitorWindow::Isdn: return new MonitorStandIn("Isdn", QString::fromUtf8("Podgląd kanału \"D\""));
    case MonitorWindow::Syst:
      return new MonitorStandIn("Syst", QString::fromUtf8("Podgląd kanału \"D\" aparatu systemowego"));
    case MonitorWindow::Sip: return new MonitorStandIn("MonitorSIP", QStringLiteral("VoIP Monitor SIP, Esc - zamknij"));
    case MonitorWindow::Rtp: return new MonitorStandIn("MonitorRTP", QStringLiteral("VoIP Monitor RTP, Esc - zamknij"));
    case MonitorWindow::Raw:
      return new MonitorStandIn("MonitorRAW", QStringLiteral("VoIP Monitor LAN-u, Esc - zamknij, Pause - wstrzymaj"));
    case MonitorWindow::Rec:
      return new MonitorStandIn("MonitorRec", QString::fromUtf8("Monitor nagrań, Esc - zamknij, Pause - wstrzymaj"));
    case MonitorWindow::Bil:
      return new MonitorStandIn("MonitorBil", QStringLiteral("Monitor billingu, Esc - zamknij, Pause - wstrzymaj"));
    case MonitorWindow::Tapi: return new MonitorStandIn("Tapi", QString::fromUtf8("Podgląd komunikatów TAPI/CTI"));
  }
  return nullptr;
}

// Ends a wait when its window is closed (hidden, not minimised) or destroyed.
class CloseWatch final : public QObject {
 public:
  CloseWatch(QWidget* window, QEventLoop& loop) : window_(window), loop_(loop) {
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_ && e->type() == QEvent::Hide && !window_->isVisible()) loop_.quit();
    return false;
  }

 private:
  QWidget* window_;
  QEventLoop& loop_;
};

void RunMonitor(MonitorWindow kind, const std::function<void()>& start, const std::function<void()>& stop) {
  QWidget*& open = g_openMonitors[static_cast<std::size_t>(kind)];
  if (open != nullptr) {
    open->show();
    open->raise();
    open->activateWindow();
    return;
  }
  if (start) start();
  QWidget* window = CreateMonitorWindow(kind);
  open = window;
  {
    QEventLoop loop;
    CloseWatch watch(window, loop);
    window->show();
    if (window->isVisible()) loop.exec();
  }
  if (stop) stop();
  open = nullptr;
  delete window;
}

}  // namespace

void RunIsdnMonitor(QWidget*, std::uint16_t channel) {
  RunMonitor(MonitorWindow::Isdn, [channel] { EngineOps().SelectIsdnTraceChannel(channel); },
             [] { EngineOps().StopIsdnTrace(); });
}

void RunSystemMonitor(QWidget*, std::uint16_t channel) {
  RunMonitor(MonitorWindow::Syst, [channel] { EngineOps().SelectSystemTraceChannel(channel); },
             [] { EngineOps().StopSystemTrace(); });
}

void RunSipMonitor(QWidget*, std::uint8_t unit) {
  RunMonitor(MonitorWindow::Sip, [unit] { EngineOps().EnableSipMonitor(unit); },
             [unit] { EngineOps().DisableSipMonitor(unit); });
}

void RunRtpMonitor(QWidget*, std::uint8_t unit) {
  RunMonitor(MonitorWindow::Rtp, [unit] { EngineOps().EnableRtpMonitor(unit); },
             [unit] { EngineOps().DisableRtpMonitor(unit); });
}

void RunRawMonitor(QWidget*, std::uint8_t unit) {
  RunMonitor(MonitorWindow::Raw, [unit] { EngineOps().EnableRawMonitor(unit); },
             [unit] { EngineOps().DisableRawMonitor(unit); });
}

void RunRecMonitor(QWidget*) {
  RunMonitor(MonitorWindow::Rec, [] { EngineOps().StartRecMonitor(); }, [] { EngineOps().StopRecMonitor(); });
}

void RunBilMonitor(QWidget*) {
  RunMonitor(MonitorWindow::Bil, [] { EngineOps().StartBilMonitor(); }, [] { EngineOps().StopBilMonitor(); });
}

void RunTapiMonitor(QWidget*) { RunMonitor(MonitorWindow::Tapi, {}, {}); }

void CloseMonitorWindows() {
  for (QWidget* w : g_openMonitors)
    if (w != nullptr) w->close();
}

int ChoosePrompt(QWidget* owner, const QStringList& names) {
  QDialog d(owner);
  d.setObjectName(QStringLiteral("WavSel"));
  d.setWindowTitle(QStringLiteral("Wybierz nagranie"));
  auto* list = new QListWidget(&d);
  list->setObjectName(QStringLiteral("ListBox1"));
  list->addItems(names);
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(list);
  layout->addWidget(OkCancel(&d));
  d.resize(300, 320);
  if (d.exec() != QDialog::Accepted) return -1;
  // The entry chosen, not merely the one the list's focus rests on.
  const QList<QListWidgetItem*> chosen = list->selectedItems();
  return chosen.isEmpty() ? -1 : list->row(chosen.front());
}

bool DescribeUsbCard(QWidget* owner, QString& text) {
  QDialog d(owner);
  d.setObjectName(QStringLiteral("SetUsb"));
  d.setWindowTitle(QStringLiteral("Programowanie karty USB"));
  auto* form = new QFormLayout(&d);
  std::array<QLineEdit*, 4> edits{};
  const char* labels[4] = {"Numer :", "Typ :", "Opis 1:", "Opis 2 :"};
  for (std::size_t i = 0; i < 4; ++i) {
    edits[i] = new QLineEdit(&d);
    edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    form->addRow(QString::fromLatin1(labels[i]), edits[i]);
  }
  form->addRow(OkCancel(&d));
  if (d.exec() != QDialog::Accepted) return false;
  text.clear();
  for (const QLineEdit* e : edits) text += e->text().leftJustified(8, QLatin1Char(' '));
  return true;
}

void SetUpPriCard(QWidget* owner, std::uint8_t module) {
  QDialog d(owner);
  d.setObjectName(QStringLiteral("PriSetup"));
  d.setWindowTitle(QStringLiteral("Karta PRI"));
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(new QLabel(QString::fromUtf8("Moduł nagrywania %1").arg(module), &d));
  auto* box = new QDialogButtonBox(QDialogButtonBox::Close, &d);
  box->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
  QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  layout->addWidget(box);
  d.exec();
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
