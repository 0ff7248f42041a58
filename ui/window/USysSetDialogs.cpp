// Until the operator dialogs' own classes are wired in here, small stand-ins carry the same
// captions, controls and results: each function below is the one place that names a class.
#include "ui/window/USysSetDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <mutex>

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

bool DescribeUsbCard(QWidget* owner, std::array<QString, 4>& fields) {
  QDialog d(owner);
  d.setObjectName(QStringLiteral("SetUsb"));
  d.setWindowTitle(QStringLiteral("Programowanie karty USB"));
  auto* form = new QFormLayout(&d);
  std::array<QLineEdit*, 4> edits{};
  for (int i = 0; i < 4; ++i) {
    edits[static_cast<std::size_t>(i)] = new QLineEdit(&d);
    edits[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    edits[static_cast<std::size_t>(i)]->setMaxLength(8);
    form->addRow(QStringLiteral("%1 :").arg(i + 1), edits[static_cast<std::size_t>(i)]);
  }
  form->addRow(OkCancel(&d));
  if (d.exec() != QDialog::Accepted) return false;
  for (std::size_t i = 0; i < 4; ++i) fields[i] = edits[i]->text();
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
