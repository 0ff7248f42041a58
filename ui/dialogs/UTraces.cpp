#include "ui/dialogs/UTraces.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <fstream>
#include <vector>

#include "core/Ansi.h"
#include "core/USystemStatus.h"
#include "cti/UCtiOperations.h"
#include "server/UChannelOperations.h"
#include "ui/common/FormLayout.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UMonitorLines.h"

namespace orv {
namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QString DefaultSaveDialog(QWidget* parent) {
  return QFileDialog::getSaveFileName(parent, QString(), QString(), QStringLiteral("*.txt;;*.*"));
}

// The memo's lines as a text file of the system's 8-bit code page, CR LF after each line.
bool WriteLines(const QString& path, const QPlainTextEdit* memo) {
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
    // The last block of a text that ends with a line break is empty and is not a line.
    if (!b.next().isValid() && b.text().isEmpty()) break;
    out << ToAnsi(Ss(b.text())) << "\r\n";
  }
  // A full disk may show only when the last bytes go out.
  out.close();
  return !out.fail();
}

}  // namespace

TTraceForm::TTraceForm(QWidget* owner, Qt::WindowFlags flags, const char* name, const char* caption,
                       const char* captionBase, int width, int height, int pollMs, int reshowMs)
    : QWidget(owner, flags), SaveDialog1(DefaultSaveDialog), captionBase_(QString::fromUtf8(captionBase)) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QString::fromUtf8(caption));
  setAttribute(Qt::WA_QuitOnClose, false);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setUndoRedoEnabled(false);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  f.setPointSize(9);
  Memo1->setFont(f);
  Memo1->setStyleSheet(QStringLiteral("color: blue;"));

  Button1 = Button(this, "Button1", "Start");
  Button2 = Button(this, "Button2", "Stop");
  Button4 = Button(this, "Button4", "Wyczyść");
  Button5 = Button(this, "Button5", "Zapisz");
  Button3 = Button(this, "Button3", "Koniec");
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(Memo1, 1);
  // Five buttons of one width along the bottom.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 5, 4, 6);
  buttons->setSpacing(2);
  for (QPushButton* b : {Button1, Button2, Button4, Button5, Button3}) {
    SetButtonWidth(b, 0);
    buttons->addWidget(b, 1);
  }
  form->addLayout(buttons);
  StartFormSize(this, QSize(width, height));
  connect(Button1, &QPushButton::clicked, this, &TTraceForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TTraceForm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TTraceForm::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TTraceForm::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TTraceForm::Button5Click);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(pollMs);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(reshowMs);
  connect(Timer1, &QTimer::timeout, this, &TTraceForm::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TTraceForm::Timer2Timer);
  Timer1->start();
}

void TTraceForm::AppendText(const QString& text) {
  if (text.isEmpty()) return;
  QTextCursor c(Memo1->document());
  c.movePosition(QTextCursor::End);
  c.insertText(text);
  QTextCursor caret = Memo1->textCursor();
  caret.movePosition(QTextCursor::End);
  Memo1->setTextCursor(caret);
  Memo1->ensureCursorVisible();
}

void TTraceForm::Button1Click() {
  Timer1->start();
  setWindowTitle(captionBase_ + QStringLiteral(" - Start"));
}

void TTraceForm::Button2Click() {
  Timer1->stop();
  setWindowTitle(captionBase_ + QStringLiteral(" - Stop"));
}

void TTraceForm::Button3Click() {
  deactivateArmed_ = false;
  close();
}

void TTraceForm::Button4Click() { Memo1->clear(); }

void TTraceForm::Button5Click() {
  const QString path = SaveDialog1 ? SaveDialog1(this) : QString();
  if (path.isEmpty()) return;
  if (!WriteLines(path, Memo1)) ShowWriteError();
}

void TTraceForm::FormDeactivate() {
  if (deactivateArmed_) Timer2->start();
}

void TTraceForm::Timer2Timer() {
  Timer2->stop();
  show();
  raise();
  activateWindow();
}

void TTraceForm::FormClose() {
  deactivateArmed_ = false;
  Timer2->stop();
}

void TTraceForm::closeEvent(QCloseEvent* e) {
  FormClose();
  QWidget::closeEvent(e);
  emit closed();
}

void TTraceForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) FormDeactivate();
  QWidget::changeEvent(e);
}

// ---- the three windows -------------------------------------------------------------------------

TIsdn::TIsdn(QWidget* owner)
    : TTraceForm(owner, Qt::Tool | Qt::WindowStaysOnTopHint, "Isdn", "Podgląd kanału D - Start",
                 "Podgląd kanału D", 390, 439, 100, 10000) {
  if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

void TIsdn::Timer1Timer() {
  const std::uint16_t channel = GetIsdnTraceChannel();
  if (channel < 1 || channel > 256) return;
  std::vector<char> buffer(kReadBytes);
  const std::size_t n = ReadIsdnTrace(buffer.data(), buffer.size());
  if (n > 0) AppendText(Qs(AnsiTextLines(std::string_view(buffer.data(), n))));
}

TSyst::TSyst(QWidget* owner)
    : TTraceForm(owner, Qt::Tool, "Syst", "Podgląd aparatu systemowego", "Podgląd aparatu systemowego", 352, 449,
                 5, 1000) {}

void TSyst::Timer1Timer() {
  std::vector<char> buffer(kReadBytes);
  const std::size_t n = ReadSystemTrace(buffer.data(), buffer.size());
  if (n == 0 || buffer[0] == '\0') return;
  QString text;
  for (const std::string& line : SystemPhoneLines(std::string_view(buffer.data(), n)))
    text += Qs(line) + QLatin1Char('\n');
  AppendText(text);
}

TTapi::TTapi(QWidget* owner)
    : TTraceForm(owner, Qt::Tool, "Tapi", "Podgląd komunikatów CTI/TAPI - Start", "Podgląd komunikatów CTI/TAPI",
                 475, 449, 100, 10000) {
  if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TTapi::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (e->spontaneous()) return;
  // What the plug-in collected before the window opened is dropped.
  std::string drop;
  (void)GetCtiDebug(drop, 0);
}

void TTapi::Timer1Timer() {
  std::string text;
  if (GetCtiDebug(text, 0) > 0) AppendText(Qs(AnsiTextLines(text)));
}

}  // namespace orv
