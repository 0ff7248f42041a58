/*
 * Shows the bytes of an exchange's SMDR line, or of a serial terminal, as character cells in an
 * off-screen image that a canvas in a scroll area displays. ShowProfil and PrepareTerminal choose
 * the mode, reset the display state and start the timer. The first tick, paint or header display
 * then draws the ruler and replays the stored session; later ticks read new bytes, let the cursor
 * place them, draw them and store them. The terminal also sends typed keys and reopens its port
 * when line settings change. Closing stops the timer, closes the connections and offers to save
 * the session.
 */
#include "ui/k5setup/UK5SmdrForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Locked.h"
#include "k5/UK5Naglowek.h"
#include "k5/URejInst.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"

namespace orv {

// The picture of the window, drawn as it is: the window paints into the image, the canvas only
// shows the part that is in view.
class TK5SmdrCanvas final : public QWidget {
 public:
  TK5SmdrCanvas(TK5Smdr* form, QWidget* parent) : QWidget(parent), form_(form) {
    // paintEvent covers the whole exposed area with the image, so Qt need not erase the background
    // first, which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  // FormPaint comes first so that the very first paint already finds a drawn image; after that it
  // returns at once. Only the exposed rectangle is copied, pixel for pixel, because the canvas has
  // the same size as the image.
  void paintEvent(QPaintEvent* e) override {
    form_->FormPaint();
    QPainter p(this);
    p.drawImage(e->rect(), form_->Picture(), e->rect());
  }

 private:
  // Not owned: the form creates the canvas inside its own scroll area.
  TK5Smdr* form_;
};

namespace {

constexpr std::uint32_t kBoxTimeoutMs = 30000;
constexpr int kTimerMs = 100;
constexpr std::size_t kReadRoom = 2048;  // what one tick takes from the port or the stream
constexpr int kRulerWidth = kK5SmdrColumns * kK5SmdrCellWidth;  // 2,304
constexpr int kRulerRowHeight = 16;
constexpr int kHeaderTop = 54;
constexpr int kHeaderRowHeight = 17;
constexpr int kHeaderCells = 255;  // columns 0-254 of a header row
constexpr int kSeparatorTop = 51;
// As a field's position this means the header lacks the field; as its length it stands for one
// character.
constexpr std::uint8_t kNone = 255;
constexpr int kCellInner = kK5SmdrCellWidth - 1;  // a cell leaves its column's separator alone

const QColor kInfoBack(0xFF, 0xFF, 0xE1);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);

// The order is that of the Speed buttons: the button's index picks the value.
constexpr std::uint32_t kSpeeds[] = {600,   1200,  2400,  4800,  9600,  14400,
                                     19200, 28800, 38400, 56000, 57600, 115200};
// The button after the twelve fixed speeds; its value comes from Edit1.
constexpr int kExactSpeed = 12;
// The index of a name is the parity number handed to LockedK5OpenCom, so the order must not
// change.
const char* const kParityNames[] = {"None", "Odd", "Even", "Mark", "Space"};
const char* const kLineNames[] = {"(1) [8] DCD (in)", "(2) [3] RXD (in)",  "(3) [2] TXD (out)",
                                  "(4) [20] DTR (out)", "(5) [7] GND",     "(6) [6] DSR (in)",
                                  "(7) [4] RTS (out)", "(8) [5] CTS (in)", "(9) [22] RI (in)"};
// These are indexes into both kLineNames and Line. DTR and RTS are set by the operator, the other
// four are read from the port.
constexpr int kLineDcd = 0;
constexpr int kLineDtr = 3;
constexpr int kLineDsr = 5;
constexpr int kLineRts = 6;
constexpr int kLineCts = 7;
constexpr int kLineRi = 8;

// One chooser serves the whole process. As a static inside the function it exists from its first
// use, whatever the order in which other globals are set up.
TK5SessionFileChooser& Chooser() {
  static TK5SessionFileChooser chooser;
  return chooser;
}

// A chooser that has been set takes the place of the file dialog. An empty result means that no
// file was chosen.
QString AskSessionFile(QWidget* parent) {
  const QString title = QStringLiteral("Zapis sesji terminala");
  const QString name = QStringLiteral("Terminal.log");
  const QString filter = QStringLiteral("Sesja terminala (*.log)");
  if (Chooser()) return Chooser()(parent, title, name, filter);
  return QFileDialog::getSaveFileName(parent, title, name, filter);
}

// The style hint makes Qt look for another typewriter face when Courier New is not installed.
// Sizes are in pixels because the cells are.
QFont MonoFont(int pixelSize, bool bold) {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

// The instance's sync and trap characters.
TK5SmdrFraming FramingOf(std::uint8_t inst) {
  TK5SmdrFraming f;
  for (std::uint8_t n = 0; n < f.sync.size(); ++n) f.sync[n] = K5GetSmdrSynch(inst, n);
  for (std::uint8_t n = 0; n < f.trap.size(); ++n) f.trap[n] = K5GetSmdrPulapka(inst, n);
  return f;
}

QString AnsiChar(std::uint8_t c) { return Qs(FromAnsi(std::string(1, static_cast<char>(c)))); }

// One field of a header as the preview draws it.
struct TField {
  // Compared with the Menu argument of WyswietlNaglowek to find the selected fields.
  std::uint8_t section;
  std::uint8_t item;  // 0: the field has no item number
  std::uint8_t pos;
  // How many characters of the legend are drawn; a field whose legend is shorter than this is left
  // out.
  int count;
  QString legend;
};

// Lists the fields of header h in drawing order, so where two fields share a column the later one
// shows. The section and item numbers must match what callers of WyswietlNaglowek pass as Menu and
// Opcja.
std::vector<TField> HeaderFields(std::uint8_t inst, std::uint8_t h) {
  std::vector<TField> f;
  auto add = [&](std::uint8_t s, std::uint8_t item, std::uint8_t pos, int count, const QString& legend) {
    f.push_back({s, item, pos, count, legend});
  };
  auto pos = [&](std::uint8_t off) { return K5GetNagPosAt(inst, h, off); };
  // The eight identifying characters take sections 3 to 10, one each, and the two text fields
  // below take 11 and 12.
  for (std::uint8_t j = 0; j < 8; ++j)
    add(static_cast<std::uint8_t>(3 + j), 0, K5GetNagIdCharPos(inst, h, j), 1,
        AnsiChar(K5GetNagIdChar(inst, h, j)));
  for (std::uint8_t k = 0; k < 2; ++k) {
    const QString text = Qs(K5GetNagIdFieldText(inst, h, k));
    add(static_cast<std::uint8_t>(11 + k), 0, K5GetNagIdFieldPos(inst, h, k),
        static_cast<int>(text.size()), text);
  }
  // The legend has six letters, so a line number set longer than six is not drawn at all; the
  // fields with 32 letters below have the same limit at 32.
  add(13, 0, pos(kNagNumerLiniiPos), K5GetNagNumerLiniiLen(inst, h), QStringLiteral("llllll"));
  add(14, 1, pos(kNagRokPos), 2, QStringLiteral("RR"));
  add(14, 2, pos(kNagMiesiacPos), 2, QStringLiteral("MM"));
  add(14, 3, pos(kNagDzienPos), 2, QStringLiteral("DD"));
  add(14, 4, pos(kNagGodzinaPos), 2, QStringLiteral("GG"));
  add(14, 6, pos(kNagPmPos), 1, AnsiChar(K5GetNagPmChar(inst, h)));
  add(14, 8, pos(kNagMinutaPos), 2, QStringLiteral("MN"));
  add(15, 0, pos(kNagNumerAbonentaPos), K5GetNagNumerAbonentaLen(inst, h), QString(32, QLatin1Char('a')));
  add(16, 0, pos(kNagNumerWybranyPos), K5GetNagNumerWybranyLen(inst, h), QString(32, QLatin1Char('n')));
  add(17, 0, pos(kNagKodKontaPos), K5GetNagKodKontaLen(inst, h), QString(32, QLatin1Char('k')));
  add(18, 0, pos(kNagNumerDDIPos), K5GetNagNumerDDILen(inst, h), QString(32, QLatin1Char('d')));
  add(19, 0, pos(kNagTransferPos), 1, AnsiChar(K5GetNagTransferChar(inst, h)));
  struct Digit {
    std::uint8_t section, item, off;
    const char* legend;
  };
  // Single digits of the ring, time, pulse and price fields, each with a position of its own. A
  // legend such as "-g" is two characters and takes two columns.
  static constexpr Digit kDigits[] = {
      {20, 1, kNagDzwonkiTensPos, "R"},     {20, 2, kNagDzwonkiUnitsPos, "r"},
      {21, 1, kNagRingMinUnitsPos, "m"},    {21, 2, kNagRingSecTensPos, "S"},
      {21, 3, kNagRingSecUnitsPos, "s"},    {22, 1, kNagCzasHourTensPos, "G"},
      {22, 2, kNagCzasHourUnitsPos, "g"},   {22, 3, kNagCzasMinTensPos, "M"},
      {22, 4, kNagCzasMinTenthsPos, "d"},   {22, 5, kNagCzasMinUnitsPos, "m"},
      {22, 6, kNagCzasSec10000Pos, "Z"},    {22, 7, kNagCzasSec1000Pos, "T"},
      {22, 8, kNagCzasSec100Pos, "E"},      {22, 9, kNagCzasSecTensPos, "S"},
      {22, 10, kNagCzasSecUnitsPos, "s"},   {22, 11, kNagStartHourPos, "-g"},
      {22, 12, kNagStartMinPos, "-m"},      {22, 13, kNagStartSecPos, "-s"},
      {23, 1, kNagImp10000Pos, "Z"},        {23, 2, kNagImp1000Pos, "T"},
      {23, 3, kNagImp100Pos, "S"},          {23, 4, kNagImpTensPos, "D"},
      {23, 5, kNagImpUnitsPos, "J"},        {24, 1, kNagCena1000Pos, "T"},
      {24, 2, kNagCena100Pos, "S"},         {24, 3, kNagCena10Pos, "D"},
      {24, 4, kNagCena1Pos, "J"},           {24, 5, kNagCenaGrTensPos, "d"},
      {24, 6, kNagCenaGrUnitsPos, "j"},     {24, 7, kNagCenaGrTenthsPos, "s"},
      {24, 8, kNagCenaGrHundredthsPos, "t"},
  };
  for (const Digit& d : kDigits) {
    const QString legend = QString::fromLatin1(d.legend);
    add(d.section, d.item, pos(d.off), static_cast<int>(legend.size()), legend);
  }
  return f;
}

// Paints one header cell and leaves the column's separator and the row's last pixel line alone.
// Row 1, column 10 fills x 90 to 97 and y 71 to 86; the separator stands at 98. A null or blank
// character only colours the cell.
void DrawCell(QPainter& p, int row, int col, QChar ch, const QColor& fg, const QColor& bg) {
  const QRect r(col * kK5SmdrCellWidth, kHeaderTop + row * kHeaderRowHeight, kCellInner,
                kHeaderRowHeight - 1);
  p.fillRect(r, bg);
  if (ch.isNull() || ch == QLatin1Char(' ')) return;
  p.setPen(fg);
  p.drawText(r, Qt::AlignCenter, QString(ch));
}

}  // namespace

// Passing an empty chooser brings the file dialog back.
void SetK5SessionFileChooser(TK5SessionFileChooser chooser) { Chooser() = std::move(chooser); }

// ---- The form -----------------------------------------------------------------------------------

TK5Smdr::TK5Smdr(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TK5Smdr"));
  setWindowTitle(QStringLiteral("Podgląd łącza smdr centrali"));
  int height = kK5SmdrMinImageHeight;
  if (QScreen* s = QGuiApplication::primaryScreen())
    height = std::max(height, s->availableGeometry().height() - 40);
  // The image gets its height once, here, and keeps it when the window is resized. That height
  // decides when the text scrolls: on a screen with 1040 usable pixels it is 1000, and it never
  // drops below the minimum.
  image_ = QImage(kK5SmdrImageWidth, height, QImage::Format_RGB32);
  image_.fill(Qt::black);
  for (auto& row : DefBuf) row.fill(' ');

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildPanel();
  layout->addWidget(Panel1);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  QPalette pal = ScrollBox1->palette();
  pal.setColor(QPalette::Window, Qt::black);
  ScrollBox1->setPalette(pal);
  ScrollBox1->setBackgroundRole(QPalette::Window);
  Image1 = new TK5SmdrCanvas(this, ScrollBox1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(image_.size());
  ScrollBox1->setWidget(Image1);
  layout->addWidget(ScrollBox1, 1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTimerMs);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // Keys reach the form first (the terminal sends them).
  installEventFilter(this);
  // This has to follow the building of panel and scroll area, because findChildren lists only
  // widgets that exist by now.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Timer1 is a child object and is deleted only by the base class, after the members of this class
// are gone; stopping it here rules out a late tick.
TK5Smdr::~TK5Smdr() { Timer1->stop(); }

void TK5Smdr::BuildPanel() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* rows = new QVBoxLayout(Panel1);
  rows->setContentsMargins(4, 4, 4, 4);
  auto group = [&](const char* title, int columns) {
    auto* g = new QGroupBox(QString::fromUtf8(title), Panel1);
    auto* grid = new QGridLayout(g);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    // The number of columns travels with the box, so that place can turn a running index into row
    // and column: index 4 in 3 columns is row 1, column 1.
    g->setProperty("k5Columns", columns);
    groups_.push_back(g);
    return g;
  };
  auto place = [](QGroupBox* g, QWidget* w, int i) {
    const int columns = g->property("k5Columns").toInt();
    static_cast<QGridLayout*>(g->layout())->addWidget(w, i / columns, i % columns);
  };

  QGroupBox* ports = group(" Port Com ", 2);
  for (int i = 0; i < 8; ++i) {
    auto* b = new QRadioButton(QStringLiteral("Com%1:").arg(i + 1), ports);
    b->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
    b->setProperty("k5Tag", i + 1);
    place(ports, b, i);
    RadioButton[i] = b;
    // toggled also fires for the button that loses its check mark. Reacting only to the one
    // switched on gives a single PortClick for each change of port.
    connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) PortClick(i);
    });
  }

  QGroupBox* speeds = group(" Prędkość ", 3);
  for (int i = 0; i < 13; ++i) {
    const QString text = i < kExactSpeed ? QString::number(kSpeeds[i]) : QStringLiteral("Dokładna");
    auto* b = new QRadioButton(text, speeds);
    b->setObjectName(i < kExactSpeed ? QStringLiteral("Speed%1").arg(kSpeeds[i]) : QStringLiteral("SpeedExact"));
    place(speeds, b, i);
    Speed[i] = b;
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) SettingsChanged();
    });
  }
  Edit1 = new QLineEdit(QStringLiteral("64000"), speeds);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // Five characters limit the exact speed to 99999.
  Edit1->setMaxLength(5);
  // The form's 56 pixels, or six digits' room where the font needs more.
  Edit1->setFixedWidth(std::max(56, Edit1->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 8));
  // Index 13 in three columns is row 4, column 1, right beside the button for the exact speed at
  // index 12.
  place(speeds, Edit1, 13);

  QGroupBox* bits = group(" Dane ", 1);
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(QString::number(5 + i), bits);
    b->setObjectName(QStringLiteral("Bits%1").arg(5 + i));
    place(bits, b, i);
    DataBits[i] = b;
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) SettingsChanged();
    });
  }

  QGroupBox* parity = group(" Parzystość ", 1);
  for (int i = 0; i < 5; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(kParityNames[i]), parity);
    b->setObjectName(QStringLiteral("Parity%1").arg(kParityNames[i]));
    place(parity, b, i);
    Parity[i] = b;
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) SettingsChanged();
    });
  }

  QGroupBox* lines = group(" DB9 (), DB25 [] komputer ", 2);
  for (int i = 0; i < 9; ++i) {
    auto* c = new QCheckBox(QString::fromLatin1(kLineNames[i]), lines);
    c->setObjectName(QStringLiteral("Line%1").arg(i + 1));
    place(lines, c, i);
    Line[i] = c;
    // Only the two outputs get a handler. ShowModemLines sets the input boxes on each tick, and a
    // handler there would reopen the port whenever a line changed.
    if (i == kLineDtr || i == kLineRts) {
      connect(c, &QCheckBox::toggled, this, [this] { SettingsChanged(); });
    } else {
      // An indicator: it shows the line, the operator cannot change it.
      c->setAttribute(Qt::WA_TransparentForMouseEvents);
      // Without the focus the space bar cannot switch the box either.
      c->setFocusPolicy(Qt::NoFocus);
    }
  }
  // The unlimited width puts all groups in one row to begin with; resizeEvent later brings in the
  // real width.
  ArrangePanel(QWIDGETSIZE_MAX);
  Panel1->hide();
}

// Works out a row number for each group from left to right and rebuilds the row layouts only when
// these numbers have changed.
void TK5Smdr::ArrangePanel(int width) {
  auto* rows = static_cast<QVBoxLayout*>(Panel1->layout());
  const int room = width - rows->contentsMargins().left() - rows->contentsMargins().right();
  const int spacing = rows->spacing();
  std::vector<int> rowOf;
  int row = 0;
  int used = 0;
  for (const QGroupBox* g : groups_) {
    const int w = g->minimumSizeHint().width();
    // A group wider than the room still gets a row of its own, since a break needs something in
    // the row already. With room for 500, a spacing of 6 and widths of 200, 180 and 150, the third
    // would reach 542 and opens row 1.
    if (used > 0 && used + spacing + w > room) {
      ++row;
      used = 0;
    }
    used += (used > 0 ? spacing : 0) + w;
    rowOf.push_back(row);
  }
  // Most resizes change nothing here, and leaving early spares the panel a new layout each time.
  if (rowOf == groupRows_) return;
  groupRows_ = rowOf;
  // The row layouts go; the groups stay the panel's and go into the new rows.
  while (QLayoutItem* item = rows->takeAt(0)) delete item;
  QHBoxLayout* line = nullptr;
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    if (i == 0 || rowOf[i] != rowOf[i - 1]) {
      // The stretch at the end takes up the spare width, so the groups keep their size and stay on
      // the left.
      if (line != nullptr) line->addStretch(1);
      line = new QHBoxLayout;
      rows->addLayout(line);
    }
    line->addWidget(groups_[i]);
  }
  if (line != nullptr) line->addStretch(1);
}

void TK5Smdr::resizeEvent(QResizeEvent* e) {
  // A window narrower than the terminal's panel in one row (a small screen, a large font) takes
  // its groups in two rows or more rather than cut them.
  ArrangePanel(e->size().width());
  QDialog::resizeEvent(e);
}

// ---- Showing ------------------------------------------------------------------------------------

void TK5Smdr::ResetDisplay() {
  // Everything that belongs to one session is reset together. First makes the next FormPaint draw
  // the image from scratch, and closed_ lets closeEvent ask its question again, because the same
  // form can be shown more than once.
  for (auto& r : DefBuf) r.fill(' ');
  LMask.fill(0);
  Mask = 255;
  Cursor.Reset();
  First = true;
  closed_ = false;
}

void TK5Smdr::ShowProfil(std::uint8_t Profil) {
  // The profile and the mode have to be set before the window shows, since the first paint already
  // loads the session by them.
  Prof = Profil;
  terminal_ = false;
  setWindowTitle(QStringLiteral("Podgląd łącza smdr centrali"));
  Panel1->hide();
  ResetDisplay();
  showMaximized();
  Timer1->start();
}

void TK5Smdr::PrepareTerminal(std::uint8_t Profil) {
  // Hiding raises no close event, so a window still open from an earlier call goes away without
  // the question about saving.
  if (isVisible()) hide();
  Prof = Profil;
  terminal_ = true;
  setWindowTitle(QStringLiteral("Terminal"));
  // Only the ports that open now are offered.
  LockedK5CloseLinks(Prof);
  for (std::uint8_t n = 1; n <= RadioButton.size(); ++n) {
    // Each port is tried by opening it, and the result only enables or greys its button.
    const bool ok = LockedK5OpenComTerminal(Prof, n);
    const QSignalBlocker block(RadioButton[n - 1]);
    RadioButton[n - 1]->setEnabled(ok);
  }
  // The trial above may leave a port open, so everything is closed again; the terminal has no
  // connection until the operator picks a port.
  LockedK5CloseLinks(Prof);
  LockedK5CloseCom(Prof);
  Panel1->show();
  ResetDisplay();
  // This only notes the maximised state. OpenTerminal or Terminal shows the window afterwards.
  setWindowState(windowState() | Qt::WindowMaximized);
  Timer1->start();
}

void TK5Smdr::OpenTerminal(std::uint8_t Profil) {
  PrepareTerminal(Profil);
  show();
}

// exec holds the caller until the dialog is finished, whereas OpenTerminal returns at once.
void TK5Smdr::Terminal(std::uint8_t Profil) {
  PrepareTerminal(Profil);
  (void)exec();
  Timer1->stop();
}

// ---- The picture --------------------------------------------------------------------------------

void TK5Smdr::DrawRuler() {
  QPainter p(&image_);
  p.fillRect(0, 0, kRulerWidth, 3 * kRulerRowHeight, kInfoBack);
  p.setFont(MonoFont(9, false));
  p.setPen(Qt::black);
  for (int k = 0; k < kK5SmdrColumns; ++k) {
    const int n = k + 1;
    // The column number is written downwards, one digit in each ruler row, counting from 1 and
    // with leading zeros: column index 136 reads 1, 3, 7 and index 4 reads 0, 0, 5.
    const int digits[] = {n / 100, (n / 10) % 10, n % 10};
    for (int r = 0; r < 3; ++r)
      p.drawText(QRect(k * kK5SmdrCellWidth, r * kRulerRowHeight, kK5SmdrCellWidth, kRulerRowHeight),
                 Qt::AlignCenter, QString::number(digits[r]));
  }
  p.setPen(kInfoBack);
  // The first pair of lines closes the ruler, which ends at 48; the second closes the four header
  // rows, which end at 122, above the text at 128.
  for (const int y : {48, 50, 124, 126}) p.drawLine(0, y, kRulerWidth - 1, y);
  p.setPen(Qt::blue);
  for (int k = 1; k < kK5SmdrColumns; ++k)
    p.drawLine(k * kK5SmdrCellWidth - 1, kSeparatorTop, k * kK5SmdrCellWidth - 1, image_.height() - 1);
}

// A band of the text area black again, with its column separators.
void TK5Smdr::ClearBand(int top, int height) {
  QPainter p(&image_);
  p.fillRect(0, top, image_.width(), height, Qt::black);
  p.setPen(Qt::blue);
  // Redraws exactly the separators that DrawRuler made, at x 8, 17, 26 and so on; the fill has
  // just wiped them.
  for (int k = 1; k < kK5SmdrColumns; ++k)
    p.drawLine(k * kK5SmdrCellWidth - 1, top, k * kK5SmdrCellWidth - 1, top + height - 1);
}

// The text area up by one line: rows from 144 on move to 128, the last line is cleared.
void TK5Smdr::ScrollText() {
  const int from = kK5SmdrTextTop + kK5SmdrLineHeight;
  const int rows = image_.height() - from;
  // An image too low for a second line has nothing to move.
  if (rows <= 0) return;
  // Source and target overlap, so this must be memmove. For an image 1000 high, rows 144 to 999 go
  // to 128 to 983, and rows 984 to 999 are then cleared. Painters on the image must have ended, as
  // its memory is changed directly.
  std::memmove(image_.scanLine(kK5SmdrTextTop), image_.scanLine(from),
               static_cast<std::size_t>(rows) * static_cast<std::size_t>(image_.bytesPerLine()));
  ClearBand(image_.height() - kK5SmdrLineHeight, kK5SmdrLineHeight);
}

// The picture of one character, made once: a control code as two hexadecimal digits, yellow on
// red, in a small font; any other as itself, white on black.
const QImage& TK5Smdr::Glyph(std::uint8_t c) {
  // The reference leads to the cached image, which is drawn on the first request and reused after
  // that.
  QImage& g = glyphs_[c];
  if (!g.isNull()) return g;
  const bool control = c < 32;
  QFont font = control ? MonoFont(7, false) : MonoFont(10, true);
  if (control) font.setFamily(QStringLiteral("Small Fonts"));
  const QString text = control ? QHexPad(c, 2) : AnsiChar(c);
  const QFontMetrics fm(font);
  // The cursor puts a control code at the cell's left edge and other characters one pixel further
  // in, so 8 and 7 pixels both end just before the separator. The lower bound of 1 avoids a null
  // image for a character without width.
  const int w = std::clamp(fm.horizontalAdvance(text), 1, control ? kCellInner : kCellInner - 1);
  g = QImage(w, fm.height(), QImage::Format_RGB32);
  g.fill(control ? Qt::red : Qt::black);
  QPainter p(&g);
  p.setFont(font);
  p.setPen(control ? Qt::yellow : Qt::white);
  p.drawText(QRect(0, 0, w, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
  return g;
}

// Draws a block of bytes in order, each placed by the cursor's state after the one before. An
// empty block returns early, so an idle line causes no repaint.
void TK5Smdr::DrawReceived(const std::uint8_t* data, std::size_t n, bool keep) {
  if (n == 0) return;
  // The settings are read anew for each block, so a changed sync or trap character takes effect
  // with the next one.
  const TK5SmdrFraming framing = FramingOf(Prof);
  {
    QPainter p(&image_);
    for (std::size_t i = 0; i < n; ++i) {
      const TK5SmdrCell cell = Cursor.Put(data[i], framing, image_.height());
      if (cell.scrolled) {
        // Only one painter may be active on an image, and ScrollText both moves its memory and
        // opens a painter of its own in ClearBand. This one has to end first and begin again
        // afterwards.
        p.end();
        ScrollText();
        p.begin(&image_);
      }
      if (cell.drawn) p.drawImage(cell.x, cell.y, Glyph(data[i]));
    }
  }
  // keep is false for the replay of the stored session, whose bytes are not new input.
  if (keep) (void)AppendK5BufRS232(Prof, std::string(reinterpret_cast<const char*>(data), n));
  Image1->update();
}

void TK5Smdr::DrawChar(std::uint8_t c) { DrawReceived(&c, 1, true); }

// Runs from the paint event, the timer and the header display; whichever comes first after a reset
// does the work.
void TK5Smdr::FormPaint() {
  if (!First) return;
  First = false;
  image_.fill(Qt::black);
  DrawRuler();
  const std::string session = LockedK5GetModemLog(Prof);
  // The replay also moves the cursor, so new bytes carry on where the stored session ends.
  DrawReceived(reinterpret_cast<const std::uint8_t*>(session.data()), session.size(), false);
  // The marker is stored after the replay and is not drawn in this pass.
  if (!terminal_) (void)AppendK5BufRS232(Prof, "<SMDR>\r\n");
  Image1->update();
}

void TK5Smdr::Timer1Timer() {
  // The stored session must be on the picture before new bytes are added to it.
  FormPaint();
  std::uint8_t buf[kReadRoom];
  if (terminal_) {
    // One tick takes at most 2048 bytes, which at ten ticks a second is about 20,000 bytes a
    // second. A line at 115200 with ten bits to a character brings 11,520.
    DrawReceived(buf, LockedK5ReadCom(Prof, buf, sizeof buf), true);
    ShowModemLines();
  } else if (LockedK5GetDataMode(Prof) != 0) {
    DrawReceived(buf, LockedK5ReadData(Prof, buf, sizeof buf, sizeof buf - 1), true);
  }
}

void TK5Smdr::ShowModemLines() {
  // Lines that the call does not fill in show as off.
  bool dcd = false, dsr = false, cts = false, ri = false;
  LockedK5GetModemLines(Prof, dcd, dsr, cts, ri);
  Line[kLineDcd]->setChecked(dcd);
  Line[kLineDsr]->setChecked(dsr);
  Line[kLineCts]->setChecked(cts);
  Line[kLineRi]->setChecked(ri);
}

// ---- Header rows ----------------------------------------------------------------------------

void TK5Smdr::WyswietlNaglowek(std::uint8_t Menu, std::uint8_t Index, std::uint8_t Opcja) {
  if (Index >= kK5NagCount) return;
  // Any pending first drawing has to happen now, because it blackens the whole image and would
  // wipe the header rows again.
  FormPaint();
  // The four rows are shared by all headers: headers 1 and 5 both use row 1.
  const int row = Index % 4;
  QPainter p(&image_);
  p.setFont(MonoFont(13, false));
  // Cells without a character go back to black, which removes the navy bar, the mask and the lime
  // cell of an earlier call. Cells where DefBuf holds a character keep their picture.
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < kHeaderCells; ++col)
      if (DefBuf[r][col] == ' ') DrawCell(p, r, col, QChar(), Qt::white, Qt::black);
  // The chosen row starts empty on navy, in the picture and in DefBuf alike, so that no character
  // of its former header survives.
  for (int col = 0; col < kHeaderCells; ++col) {
    DrawCell(p, row, col, QChar(), Qt::white, kNavy);
    DefBuf[row][col] = ' ';
  }
  for (const TField& f : HeaderFields(Prof, Index)) {
    if (f.pos == kNone) continue;
    const int count = f.count == kNone ? 1 : f.count;
    // The loop below takes one legend character for each column, so a legend shorter than the
    // field would be read past its end.
    if (f.legend.size() < count) continue;
    QColor fg = Qt::yellow, bg = kGray;
    if (f.section == Menu) {
      bg = Qt::red;
      // A match of section and item is shown lime on green, the rest of the selected section
      // yellow on red, all other fields yellow on grey. Item 0 never counts as a match.
      if (f.item != 0 && Opcja != 0 && f.item == Opcja) {
        fg = kLime;
        bg = kGreen;
      }
    }
    for (int i = 0; i < count; ++i) {
      const int col = f.pos + i;
      const QChar ch = f.legend[i];
      DrawCell(p, row, col, ch, fg, bg);
      // DefBuf ends at column 254. A field of 8 at position 250 is drawn up to 257, but only its
      // first five characters are remembered.
      if (col < kHeaderCells) {
        const std::string a = ToAnsi(Ss(QString(ch)));
        // Any character other than a blank marks the cell as taken, so one without a single-byte
        // form is stored as a question mark.
        DefBuf[row][col] = a.size() == 1 ? a[0] : '?';
      }
    }
  }
  // The location mask of the selected group, where the "+" and "-" keys put it, and the cell
  // its shift points at.
  for (std::uint8_t k = 0; k < 4; ++k) {
    // Menu 25 to 28 selects location groups 0 to 3.
    if (Menu != 25 + k) continue;
    const QString mask = Qs(K5GetNagLocationMask(Prof, Index, k));
    if (mask.isEmpty()) continue;
    for (int i = 0; i < mask.size(); ++i) DrawCell(p, row, LMask[k] + i, mask[i], Qt::yellow, Qt::red);
    // With the mask at column 20 and a shift of 3 the cell is 23. It is painted over the mask
    // without a character; a sum below 0 has no cell.
    const int at = LMask[k] + K5GetNagLocationShift(Prof, Index, k);
    if (at >= 0) DrawCell(p, row, at, QChar(), Qt::black, kLime);
  }
  p.end();
  Image1->update();
}

// ---- Terminal -----------------------------------------------------------------------------------

void TK5Smdr::Hint(const char* text) {
  (void)ShowTimedBox(QString::fromUtf8(text), QStringLiteral("Informacja"), kMbIconInformation,
                     kBoxTimeoutMs, kIdOk);
}

// Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is lifted
// for a moment. With its signals blocked, the button does not call the toggled handler.
void TK5Smdr::UncheckPort(int button) {
  QRadioButton* b = RadioButton[static_cast<std::size_t>(button)];
  const QSignalBlocker block(b);
  b->setAutoExclusive(false);
  b->setChecked(false);
  b->setAutoExclusive(true);
}

// Collects speed, data bits and parity, opens the port with them and stores a mark of the
// settings. If a setting is missing or the port does not open, the button is unchecked, so a check
// mark stands for a port that was opened.
void TK5Smdr::PortClick(int button) {
  if (button < 0 || button >= static_cast<int>(RadioButton.size()) ||
      !RadioButton[static_cast<std::size_t>(button)]->isChecked())
    return;
  std::int64_t speed = 0;
  for (int i = 0; i < static_cast<int>(Speed.size()); ++i) {
    if (!Speed[static_cast<std::size_t>(i)]->isChecked()) continue;
    speed = i == kExactSpeed ? StrToInt64Val(Ss(Edit1->text())) : kSpeeds[i];
  }
  // This covers both no button chosen and an exact speed of zero or less.
  if (speed <= 0) {
    Hint("Proszę wybrać prędkość połączenia.");
    UncheckPort(button);
    return;
  }
  int bits = 0;
  for (int i = 0; i < static_cast<int>(DataBits.size()); ++i)
    if (DataBits[static_cast<std::size_t>(i)]->isChecked()) bits = 5 + i;
  if (bits == 0) {
    Hint("Proszę wybrać ilość bitów danych.");
    UncheckPort(button);
    return;
  }
  // Parity starts at -1 because 0 is a real choice, None; for the data bits 0 can mean that
  // nothing is chosen.
  int parity = -1;
  for (int i = 0; i < static_cast<int>(Parity.size()); ++i)
    if (Parity[static_cast<std::size_t>(i)]->isChecked()) parity = i;
  if (parity < 0) {
    Hint("Proszę wybrać parzystość.");
    UncheckPort(button);
    return;
  }
  if (!LockedK5OpenCom(Prof, static_cast<std::uint8_t>(button + 1), static_cast<std::uint32_t>(speed),
                       Line[kLineDtr]->isChecked(), Line[kLineRts]->isChecked(), false,
                       static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(parity))) {
    UncheckPort(button);
    return;
  }
  // At 9600 with 8 data bits and parity None the mark reads <9600,8,0>.
  const std::string mark = "<" + std::to_string(speed) + "," + std::to_string(bits) + "," +
                           std::to_string(parity) + ">\r\n";
  (void)AppendK5BufRS232(Prof, mark);
}

// A new speed, data-bit count or parity, a click on the exact speed, or DTR or RTS changed: the
// checked port opens again with them.
void TK5Smdr::SettingsChanged() {
  // With no port checked nothing happens, so the operator can set the line first and pick the port
  // last.
  for (int i = 0; i < static_cast<int>(RadioButton.size()); ++i)
    if (RadioButton[static_cast<std::size_t>(i)]->isChecked()) PortClick(i);
}

bool TK5Smdr::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && watched == Edit1) {
    SettingsChanged();
    // The click goes on to the box, which still needs it to place its text cursor.
    return false;
  }
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
  auto* k = static_cast<QKeyEvent*>(e);
  // The exact speed is typed into its box, not sent.
  if (watched == Edit1) return false;
  if (terminal_) {
    // Keys without text, such as the arrows or Shift alone, give no bytes and send nothing.
    const std::string bytes = ToAnsi(Ss(k->text()));
    for (const char c : bytes) (void)LockedK5WriteComByte(Prof, static_cast<std::uint8_t>(c));
    // The key ends here. Otherwise it could press a focused button or close the dialog, and an
    // unhandled key would climb to the parent widget, whose filter would send it a second time.
    return true;
  }
  // The preview is left only by closing it: Escape does not hide it.
  return k->key() == Qt::Key_Escape;
}

void TK5Smdr::closeEvent(QCloseEvent* e) {
  // A further close event, even one that comes while the question is still open, goes straight to
  // the base class instead of asking again.
  if (closed_) {
    QDialog::closeEvent(e);
    return;
  }
  closed_ = true;
  // Reading stops and the connections close before the question, so the session gains no more
  // bytes from this form while the operator decides.
  Timer1->stop();
  LockedK5CloseLinks(Prof);
  if (terminal_) LockedK5CloseCom(Prof);
  const QString question = terminal_ ? QStringLiteral("Czy zapisać sesję terminala ?")
                                     : QStringLiteral("Czy zapisać sesję SMDR-u ?");
  if (ShowTimedBox(question, QStringLiteral("Pytanie"), kMbYesNo | kMbIconQuestion, kBoxTimeoutMs,
                   kIdNo) == kIdYes) {
    const QString file = AskSessionFile(this);
    // Without a file name nothing is saved, but the window closes all the same.
    if (!file.isEmpty()) {
      const std::string session = LockedK5GetModemLog(Prof);
      // The file is opened without text mode, so the bytes go out as they were stored, line ends
      // included, and an existing file is replaced.
      QFile f(file);
      // File errors are the operator's to see in the file; the window closes all the same.
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        (void)f.write(session.data(), static_cast<qint64>(session.size()));
    }
  }
  QDialog::closeEvent(e);
}

}  // namespace orv
