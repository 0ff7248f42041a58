#include "ui/dialogs/UMonitors.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/UTextSetting.h"
#include "server/UMonitorFeeds.h"
#include "ui/common/FormLayout.h"
#include "ui/common/PlText.h"

namespace orv {
namespace {

constexpr int kDrainMs = 100;
constexpr int kReshowMs = 10000;

// The colours of the original's palette.
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);
const QColor kPurple(128, 0, 128);
const QColor kBlack(0, 0, 0);
const QColor kMaroon(128, 0, 0);

QColor ColourOf(RawColour c) {
  switch (c) {
    case RawColour::Green: return kGreen;
    case RawColour::Purple: return kPurple;
    case RawColour::Black: return kBlack;
    case RawColour::Maroon: return kMaroon;
    case RawColour::Blue: break;
  }
  return kBlue;
}

QFont CourierNew() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  f.setPointSize(9);
  return f;
}

QPlainTextEdit* MakeView(QWidget* parent, const char* name) {
  auto* v = new QPlainTextEdit(parent);
  v->setObjectName(QString::fromLatin1(name));
  v->setReadOnly(true);
  v->setLineWrapMode(QPlainTextEdit::NoWrap);
  v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->setFont(CourierNew());
  v->setUndoRedoEnabled(false);
  return v;
}

QCheckBox* ToolCheck(QToolBar* bar, const char* name, const char* text, bool checked) {
  auto* c = new QCheckBox(QString::fromUtf8(text), bar);
  c->setObjectName(QString::fromLatin1(name));
  c->setChecked(checked);
  bar->addWidget(c);
  return c;
}

bool Transmitted(std::uint32_t word) { return ((word >> 16) & kMonitorInfoTransmit) != 0; }
std::size_t Length(std::uint32_t word) { return word & 0xFFFF; }
std::string StampNow() { return MonitorStamp(Now()); }

}  // namespace

// ---- the common form ---------------------------------------------------------------------------

TMonitorForm::TMonitorForm(QWidget* owner, const char* name, const char* caption, int width, int height,
                           bool toolWindow)
    : QWidget(owner, toolWindow ? Qt::Tool : Qt::Window), buffer_(static_cast<int>(kMonitorReadBytes), '\0') {
  setObjectName(QString::fromLatin1(name));
  caption_ = QString::fromUtf8(caption);
  setWindowTitle(caption_);
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(width, height);
  if (owner != nullptr) move(owner->geometry().center() - rect().center());

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kDrainMs);
  Timer1->setProperty("tag", 0);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(kReshowMs);
  connect(Timer1, &QTimer::timeout, this, &TMonitorForm::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TMonitorForm::Timer2Timer);

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setNativeMenuBar(false);
  Podgld1 = MainMenu1->addMenu(QStringLiteral("Podgląd"));
  Podgld1->setObjectName(QStringLiteral("Podgld1"));
  Wyczy1 = new QAction(QStringLiteral("Wyczyść"), this);
  Wyczy1->setObjectName(QStringLiteral("Wyczy1"));
  Kopiuj1 = new QAction(QStringLiteral("Kopiuj"), this);
  Kopiuj1->setObjectName(QStringLiteral("Kopiuj1"));
  connect(Wyczy1, &QAction::triggered, this, &TMonitorForm::Wyczy1Click);
  connect(Kopiuj1, &QAction::triggered, this, &TMonitorForm::Kopiuj1Click);
}

void TMonitorForm::Wire(QPlainTextEdit* view, QWidget* below) {
  view_ = view;
  Podgld1->addAction(Wyczy1);
  Podgld1->addSeparator();
  Podgld1->addAction(Kopiuj1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(MainMenu1);
  if (below != nullptr) layout->addWidget(below);
  layout->addWidget(view);
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  Timer1->start();
}

void TMonitorForm::AddLine(const QString& text, const QColor& colour) {
  if (!endsWithBreak_) AppendText(QStringLiteral("\n"), colour);
  AppendText(text + QLatin1Char('\n'), colour);
  ++linesAdded_;
}

void TMonitorForm::AppendText(const QString& text, const QColor& colour) {
  if (text.isEmpty()) return;
  QTextCursor c(view_->document());
  c.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setForeground(colour);
  c.insertText(text, f);
  endsWithBreak_ = text.endsWith(QLatin1Char('\n'));
}

void TMonitorForm::CaretToEnd() {
  QTextCursor c = view_->textCursor();
  c.movePosition(QTextCursor::End);
  view_->setTextCursor(c);
  view_->ensureCursorVisible();
}

void TMonitorForm::SetUnit(std::uint8_t unit) {
  unit_ = unit;
  setWindowTitle(unit == 0 ? caption_ : caption_ + QStringLiteral(" - moduł %1").arg(unit));
}

void TMonitorForm::Kopiuj1Click() { QGuiApplication::clipboard()->setText(view_->toPlainText()); }

void TMonitorForm::Wyczy1Click() {
  view_->clear();
  endsWithBreak_ = true;
}

void TMonitorForm::FormDeactivate() {
  if (deactivateArmed_) Timer2->start();
}

void TMonitorForm::Timer2Timer() {
  Timer2->stop();
  show();
  raise();
  activateWindow();
}

void TMonitorForm::FormClose() {
  deactivateArmed_ = false;
  Timer2->stop();
}

void TMonitorForm::EscapePressed() {
  Timer1->stop();
  close();
}

void TMonitorForm::closeEvent(QCloseEvent* e) {
  FormClose();
  QWidget::closeEvent(e);
  emit closed();
}

void TMonitorForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) FormDeactivate();
  QWidget::changeEvent(e);
}

bool TMonitorForm::HandleKey(int key) {
  if (key == Qt::Key_Escape) {
    EscapePressed();
    return true;
  }
  if (key == Qt::Key_Pause) {
    PausePressed();
    return true;
  }
  return false;
}

void TMonitorForm::keyPressEvent(QKeyEvent* e) {
  if (!HandleKey(e->key())) QWidget::keyPressEvent(e);
}

bool TMonitorForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(e)->key())) return true;
  return QWidget::eventFilter(watched, e);
}

// ---- SIP ---------------------------------------------------------------------------------------

TMonitorSIP::TMonitorSIP(QWidget* owner)
    : TMonitorForm(owner, "MonitorSIP", "VoIP Monitor SIP, Esc - zamknij", 790, 370, true) {
  Pokazuj1 = new QAction(QStringLiteral("Wyświetlanie"), this);
  Pokazuj1->setObjectName(QStringLiteral("Pokazuj1"));
  Pokazuj1->setCheckable(true);
  Pokazuj1->setChecked(true);
  connect(Pokazuj1, &QAction::triggered, this, &TMonitorSIP::Pokazuj1Click);
  Podgld1->addAction(Pokazuj1);
  Podgld1->addSeparator();
  Memo1 = MakeView(this, "Memo1");
  Memo1->setStyleSheet(QStringLiteral("color: blue;"));
  Wire(Memo1, nullptr);
}

// QAction toggles its own mark on a click; the handler keeps the original's one toggle.
void TMonitorSIP::Pokazuj1Click() {}

void TMonitorSIP::Timer1Timer() {
  // The tick's messages go in as one piece at the end: one change of the document, one layout.
  std::string text;
  bool endsWithBreak = EndsWithBreak();
  int heads = 0;
  for (;;) {
    const std::uint32_t word = ReadSipMonitor(buffer_.data(), kMonitorPacketBytes);
    if (word == 0) break;
    if (!Pokazuj1->isChecked()) continue;
    const ByteSpan packet(reinterpret_cast<const std::uint8_t*>(buffer_.constData()), Length(word));
    if (!endsWithBreak) text += '\n';
    text += SipPacketHead(Transmitted(word), StampNow());
    text += '\n';
    const std::string body = SipPacketText(packet);
    text += body;
    endsWithBreak = body.empty() || body.back() == '\n';
    ++heads;
  }
  if (heads == 0) return;
  AppendText(Qs(text), kBlue);
  CountLines(heads);
  CaretToEnd();
}

// ---- RTP ---------------------------------------------------------------------------------------

TMonitorRTP::TMonitorRTP(QWidget* owner)
    : TMonitorForm(owner, "MonitorRTP", "VoIP Monitor RTP, Esc - zamknij", 690, 370, true) {
  Pokazuj1 = new QAction(QStringLiteral("Wyświetlanie"), this);
  Pokazuj1->setObjectName(QStringLiteral("Pokazuj1"));
  Pokazuj1->setCheckable(true);
  Pokazuj1->setChecked(true);
  connect(Pokazuj1, &QAction::triggered, this, &TMonitorRTP::Pokazuj1Click);
  Podgld1->addAction(Pokazuj1);
  Podgld1->addSeparator();
  Memo1 = MakeView(this, "Memo1");
  Memo1->setStyleSheet(QStringLiteral("color: blue;"));
  Wire(Memo1, nullptr);
}

void TMonitorRTP::Pokazuj1Click() {}

void TMonitorRTP::Timer1Timer() {
  std::string text;
  int lines = 0;
  for (;;) {
    const std::uint32_t word = ReadRtpMonitor(buffer_.data(), kMonitorPacketBytes);
    if (word == 0) break;
    if (!Pokazuj1->isChecked()) continue;
    const ByteSpan packet(reinterpret_cast<const std::uint8_t*>(buffer_.constData()), Length(word));
    text += RtpPacketLine(packet, Transmitted(word), StampNow());
    text += '\n';
    ++lines;
  }
  if (lines == 0) return;
  if (!EndsWithBreak()) text.insert(text.begin(), '\n');
  AppendText(Qs(text), kBlue);
  CountLines(lines);
  CaretToEnd();
}

// ---- RAW ---------------------------------------------------------------------------------------

TMonitorRAW::TMonitorRAW(QWidget* owner)
    : TMonitorForm(owner, "MonitorRAW", "VoIP Monitor LAN-u, Esc - zamknij, Pause - wstrzymaj", 690, 390,
                   false) {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  CheckBox4 = ToolCheck(ToolBar1, "CheckBox4", "Pokazuj", true);
  MaskEdit1 = new QLineEdit(ToolBar1);
  MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
  // Six pairs of letters or digits with the dashes kept in the text; "_" marks an empty place.
  MaskEdit1->setInputMask(QStringLiteral("NN-NN-NN-NN-NN-NN;_"));
  SetFieldWidth(MaskEdit1, 130, QStringLiteral("WW-WW-WW-WW-WW-WW"));
  ToolBar1->addWidget(MaskEdit1);
  CheckBox1 = ToolCheck(ToolBar1, "CheckBox1", "MAC", false);
  Edit1 = new QLineEdit(ToolBar1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  SetFieldWidth(Edit1, 110, QStringLiteral("255.255.255.255"));
  ToolBar1->addWidget(Edit1);
  CheckBox2 = ToolCheck(ToolBar1, "CheckBox2", "IP", false);
  Edit2 = new QLineEdit(ToolBar1);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  SetFieldWidth(Edit2, 50, QStringLiteral("65535"));
  ToolBar1->addWidget(Edit2);
  CheckBox3 = ToolCheck(ToolBar1, "CheckBox3", "Port", false);
  ComboBox1 = new QComboBox(ToolBar1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems({QStringLiteral("---"), QStringLiteral("UDP"), QStringLiteral("TCP"), QStringLiteral("SIP"),
                       QStringLiteral("RTP")});
  ComboBox1->setCurrentIndex(0);
  ToolBar1->addWidget(ComboBox1);
  RichEdit1 = MakeView(this, "RichEdit1");
  Wire(RichEdit1, ToolBar1);
}

TRawFilter TMonitorRAW::Filter() const {
  TRawFilter f;
  f.byMac = CheckBox1->isChecked();
  f.byIp = CheckBox2->isChecked();
  f.byPort = CheckBox3->isChecked();
  f.mac = Ss(MaskEdit1->text());
  f.ip = Ss(Edit1->text());
  f.port = Ss(Edit2->text());
  f.list = ComboBox1->currentIndex();
  return f;
}

void TMonitorRAW::PausePressed() { CheckBox4->toggle(); }

void TMonitorRAW::Timer1Timer() {
  const TRawFilter filter = Filter();
  bool added = false;
  bool got = false;
  do {
    const std::uint32_t word = ReadRawMonitor(buffer_.data(), kMonitorPacketBytes);
    got = word != 0;
    if (!got || !CheckBox4->isChecked()) break;
    const ByteSpan frame(reinterpret_cast<const std::uint8_t*>(buffer_.constData()), Length(word));
    const TRawFrameLine line = DecodeRawFrame(frame, Transmitted(word), StampNow());
    if (!RawFramePasses(line, filter)) continue;
    AddLine(Qs(line.text), ColourOf(line.colour));
    added = true;
  } while (got && CheckBox4->isChecked());
  if (added) {
    CaretToEnd();
    if (isVisible()) RichEdit1->setFocus();
  }
}

// ---- Rec and Bil -------------------------------------------------------------------------------

TMonitorRecords::TMonitorRecords(QWidget* owner, const char* name, const char* caption)
    : TMonitorForm(owner, name, caption, 690, 390, false) {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  CheckBox4 = ToolCheck(ToolBar1, "CheckBox4", "Pokazuj", true);
  RichEdit1 = MakeView(this, "RichEdit1");
  Wire(RichEdit1, ToolBar1);
}

void TMonitorRecords::PausePressed() { CheckBox4->toggle(); }

void TMonitorRecords::Timer1Timer() {
  TMonitorRow row;
  if (!TakeRow(row)) return;
  int tag = Timer1->property("tag").toInt();
  if (tag == 0) AddLine(Qs(row.header), kGreen);
  if (++tag > 10) tag = 0;
  Timer1->setProperty("tag", tag);
  AddLine(Qs(row.data), kBlue);
  CaretToEnd();
  if (isVisible()) RichEdit1->setFocus();
}

TMonitorRec::TMonitorRec(QWidget* owner)
    : TMonitorRecords(owner, "MonitorRec", "Monitor nagrań, Esc - zamknij, Pause - wstrzymaj") {}

bool TMonitorRec::TakeRow(TMonitorRow& row) {
  TRecordingSlot slot;
  if (!ReadRecMonitor(slot)) return false;
  row = RecMonitorRow(slot, StampNow());
  return true;
}

TMonitorBil::TMonitorBil(QWidget* owner)
    : TMonitorRecords(owner, "MonitorBil", "Monitor billingu, Esc - zamknij, Pause - wstrzymaj") {}

bool TMonitorBil::TakeRow(TMonitorRow& row) {
  TPendingCallSlot entry;
  if (!ReadBilMonitor(entry)) return false;
  row = BilMonitorRow(entry, StampNow(), SpecialPackDtmf());
  return true;
}

}  // namespace orv
