// The channel program panel of the system window: opening a channel's program in the editor,
// saving, testing, searching, copying and pasting it. The file holds Windows-1250 text with CR LF
// line ends; the memo holds it as Qt text with line feeds.
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>

#include "core/Ansi.h"
#include "ui/EngineOps.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/window/USystemSet.h"

namespace orv {
namespace {

const QColor kInfoBackground(255, 255, 225);
constexpr std::uint32_t kBoxTimeoutMs = 30000;

QString FromProgramFile(const std::string& bytes) {
  QString text = Qs(FromAnsi(bytes));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

std::string ToProgramFile(QString text) {
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return ToAnsi(Ss(text));
}

void Select(QPlainTextEdit* memo, int start, int length) {
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(start);
  cursor.setPosition(start + length, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
}

}  // namespace

void TSysSet::SetUpProgram() {
  // The panel covers the status panel's headings while it shows.
  Panel1->setAutoFillBackground(true);
  QPalette p = Memo1->palette();
  p.setColor(QPalette::Base, kInfoBackground);
  Memo1->setPalette(p);
  Edit1->setPalette(p);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  BitBtn3->setEnabled(false);
  BitBtn12->setEnabled(false);
  ComboBox1->installEventFilter(this);
  Edit1->installEventFilter(this);
  connect(ComboBox1, &QComboBox::activated, this, &TSysSet::ComboBox1Change);
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TSysSet::Memo1Change);
  connect(BitBtn3, &QPushButton::clicked, this, &TSysSet::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TSysSet::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TSysSet::BitBtn5Click);
  connect(BitBtn11, &QPushButton::clicked, this, &TSysSet::BitBtn11Click);
  connect(BitBtn12, &QPushButton::clicked, this, &TSysSet::BitBtn12Click);
  connect(CheckBox11, &QCheckBox::clicked, this, &TSysSet::CheckBox11Click);
}

bool TSysSet::ProgramEvent(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::FocusIn) return false;
  if (watched == ComboBox1) ComboBox1Enter();
  else if (watched == Edit1) Edit1Enter();
  return false;
}

int TSysSet::ProgramChannel() const { return ComboBox1->currentIndex() + 1; }

void TSysSet::SpeedButton2Click(int row) {
  ComboBox1->setCurrentIndex(ScrollBar1->value() + row - 1);
  ComboBox1Change();
  Kopiuj->hide();
  Panel1->show();
  Panel1->raise();
  Memo1->show();
  Memo1->raise();
  Label83->raise();
}

void TSysSet::ComboBox1Change() {
  const int entry = ComboBox1->currentIndex();
  if (entry < 0 || entry >= kTreeChannels) return;
  std::string bytes;
  (void)EngineOps().ReadChannelProgram(static_cast<std::uint16_t>(entry + 1), bytes);
  programLoading_ = true;
  Memo1->setPlainText(FromProgramFile(bytes));
  Memo1->document()->setModified(false);
  programLoading_ = false;
  BitBtn3->setEnabled(false);
}

void TSysSet::ComboBox1Enter() {
  if (!BitBtn3->isEnabled()) return;
  // Only a pressed "Tak" saves: a box that could not be shown, or a stop, leaves the text unsaved.
  if (ShowTimedBox(QString::fromUtf8("Czy zapisać program ?"), QStringLiteral("Pytanie"), kMbYesNo | kMbIconQuestion,
                   0, kIdNo) != kIdYes)
    return;
  (void)SaveProgram();
  if (QWidget* f = focusWidget()) f->clearFocus();
}

void TSysSet::Memo1Change() {
  if (!programLoading_ && Memo1->document()->isModified()) BitBtn3->setEnabled(true);
}

bool TSysSet::SaveProgram() {
  const int channel = ProgramChannel();
  if (channel < 1 || channel > kTreeChannels) return false;
  if (!EngineOps().WriteChannelProgram(static_cast<std::uint16_t>(channel), ToProgramFile(Memo1->toPlainText()))) {
    // Nothing was written: the changes stay marked as unsaved.
    ShowWriteError(kBoxTimeoutMs);
    return false;
  }
  Memo1->document()->setModified(false);
  BitBtn3->setEnabled(false);
  return true;
}

void TSysSet::BitBtn3Click() { (void)SaveProgram(); }

void TSysSet::BitBtn4Click() {
  const int channel = ProgramChannel();
  if (channel < 1 || channel > kTreeChannels) return;
  TProgramCheck check;
  (void)EngineOps().CheckChannelProgram(static_cast<std::uint16_t>(channel), check);
  if (check.Line.empty()) {
    (void)ShowTimedBox(QString::fromUtf8("Nie znaleziono błędów składni programu."), QStringLiteral("Informacja"),
                       kMbIconInformation, kBoxTimeoutMs, kIdOk);
    return;
  }
  ErrorBeep();
  (void)ShowTimedBox(Qs(check.Message), QString::fromUtf8("Błąd składni rozkazu W8"), kMbIconError, kBoxTimeoutMs,
                     kIdOk);
  Memo1->setFocus(Qt::OtherFocusReason);
  const QString line = Qs(check.Line);
  const int at = Memo1->toPlainText().indexOf(line);
  if (at >= 0) Select(Memo1, at, static_cast<int>(line.size()));
}

void TSysSet::BitBtn5Click() {
  const QString text = Memo1->toPlainText();
  const QString wanted = Edit1->text();
  if (text.isEmpty() || wanted.isEmpty()) return;
  const int from = Memo1->textCursor().selectionEnd();
  const int at = text.indexOf(wanted, from, Qt::CaseSensitive);
  if (at < 0) return;
  Memo1->setFocus(Qt::OtherFocusReason);
  Select(Memo1, at, static_cast<int>(wanted.size()));
}

void TSysSet::Edit1Enter() {
  QTextCursor cursor = Memo1->textCursor();
  cursor.setPosition(cursor.selectionStart());
  Memo1->setTextCursor(cursor);
}

void TSysSet::BitBtn11Click() {
  Memo1->selectAll();
  Memo1->copy();
  Select(Memo1, 0, 0);
  BitBtn12->setEnabled(true);
  Label83->setText(QString::fromUtf8("Kanał ") + QZeroPad(ProgramChannel(), 3));
  Label83->show();
}

void TSysSet::BitBtn12Click() {
  Memo1->selectAll();
  Memo1->paste();
  Select(Memo1, 0, 0);
}

void TSysSet::CheckBox11Click() { EngineOps().SetW8DebugChannel(CheckBox11->isChecked()); }

}  // namespace orv
