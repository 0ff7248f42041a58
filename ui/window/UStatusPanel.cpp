#include "ui/window/UStatusPanel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QVBoxLayout>

#include "core/USettingsTexts.h"
#include "ui/common/PlText.h"
#include "ui/window/UStatusFormat.h"
#include "ui/window/UWindowLayout.h"

namespace orv {
namespace {

// The grid's columns.
enum Column : int {
  kChannel,
  kType,
  kTreeButton,
  kProgramButton,
  kFirst,    // view 0 recording time; view 1 the display's column; views 2-4 the first column
  kSecond,   // view 0 playback time; views 1-4 where the second column starts
  kScript,   // view 0 TT9
  kP7,       // view 0 P7 port
  kK5,       // view 0 K5 port
  kLevels,   // view 0 the level bars; view 3 the channel information
  kScroll,
  kColumns
};
constexpr int kHeadingRow = 0;
constexpr int kFillerRow = TStatusPanel::kRows + 1;

// Sizes of the original form: the least each column takes.
constexpr int kChannelWidth = 40;
constexpr int kTypeWidth = 40;
constexpr int kRowButton = 20;
constexpr int kTimeWidth = 64;
constexpr int kPlayWidth = 70;
constexpr int kScriptWidth = 56;
constexpr int kPortWidth = 88;
constexpr int kFirstColumnWidth = 132;
constexpr int kInfoWidth = 200;
constexpr int kDisplayColumnWidth = 122;
constexpr int kStateColumnWidth = 518;
// The second column's width by view, and the row separators' (the view's row width).
constexpr int kSecondWidth[5] = {0, 516, 500, 288, 500};
constexpr int kRowWidthLevels = 495;
constexpr int kRowWidthWide = 765;
// The display label at first: the system phone's place and size until a model is known.
constexpr int kDisplayTop = TStatusPanel::kRowTop + 4;
constexpr int kDisplayWidth = 112;
constexpr int kDisplayHeight = 16;
// The display sits this far right of its column's background.
constexpr int kDisplayIndent = 4;
// The level bars on the marker picture: 5 pixels below their row's top, 12 high, 256 wide.
constexpr int kBarTop = 5;
constexpr int kBarHeight = 12;
constexpr int kBarWidth = 256;

QStringList Texts(std::string (*text)(std::uint8_t)) {
  QStringList list;
  for (int v = 0; v <= 255; ++v) list << Qs(text(static_cast<std::uint8_t>(v)));
  return list;
}

}  // namespace

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StatusPanel"));
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(4);
  grid_->setVerticalSpacing(0);
  grid_->setRowMinimumHeight(kHeadingRow, kRowTop);
  for (int r = 1; r <= kRows; ++r) grid_->setRowMinimumHeight(r, kRowStep);
  grid_->setRowStretch(kFillerRow, 1);

  // Behind the rows: view 1's backgrounds and the separators.
  Shape7 = new QFrame(this);
  Shape7->setObjectName(QStringLiteral("Shape7"));
  Shape7->setMinimumWidth(kDisplayColumnWidth);
  Shape8 = new QFrame(this);
  Shape8->setObjectName(QStringLiteral("Shape8"));
  Shape8->setMinimumWidth(kStateColumnWidth);
  for (QFrame* s : {Shape7, Shape8}) {
    s->setFrameStyle(QFrame::Box | QFrame::Plain);
    s->hide();
  }
  grid_->addWidget(Shape7, 1, kFirst, kRows, 1);
  grid_->addWidget(Shape8, 1, kSecond, kRows, kLevels - kSecond + 1);
  Shape7->installEventFilter(this);
  for (int r = 0; r < kRows; ++r) {
    Bevel[r] = new QFrame(this);
    Bevel[r]->setObjectName(QStringLiteral("Bevel%1").arg(r + 1));
    Bevel[r]->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel[r]->setFixedHeight(2);
  }

  auto heading = [this](const char* name, int column, int span) {
    QLabel* l = NewLabel(this, name, QString());
    grid_->addWidget(l, kHeadingRow, column, 1, span, Qt::AlignBottom);
    return l;
  };
  Label14 = heading("Label14", kType, kFirst - kType);
  Label15 = heading("Label15", kFirst, 1);
  Label16 = heading("Label16", kSecond, 1);
  Label68 = heading("Label68", kScript, 1);
  Label69 = heading("Label69", kP7, 1);
  Label70 = heading("Label70", kK5, 1);
  Label38 = heading("Label38", kLevels, 1);

  // The marker picture carries the level bars, each over its row's markers.
  PaintBox1 = new QWidget(this);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setFixedSize(kPaintBoxWidth, kPaintBoxHeight);
  auto* bars = new QVBoxLayout(PaintBox1);
  bars->setContentsMargins(0, kBarTop, 0, 0);
  bars->setSpacing(kRowStep - kBarHeight);
  grid_->addWidget(PaintBox1, 1, kLevels, kRows + 1, 1, Qt::AlignTop | Qt::AlignLeft);

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QStringList times = {Qs(SampleTimeText(0xFFFFFFFFu))};
  const QStringList scripts = {Qs(ScriptStateText(true, true, 999))};
  const QStringList p7States = Texts(&P7LineStateText);
  const QStringList k5States = Texts(&K5LineStateText);
  QStringList controlModes;
  for (std::string_view t : kChannelControlModeTexts) controlModes << Qs(std::string(t));

  for (int r = 0; r < kRows; ++r) {
    const int k = r + 1;
    auto label = [&](const char* base, int column, int minWidth) {
      QLabel* l = NewLabel(this, nullptr, QString(), minWidth);
      l->setObjectName(NumberedName(base, k));
      l->setProperty("tag", k);
      l->setMaximumHeight(kRowStep);
      if (column >= 0) grid_->addWidget(l, k, column);
      return l;
    };
    Kanal[r] = label("Kanal", kChannel, kChannelWidth);
    HoldTexts(Kanal[r], {QStringLiteral("K256:")});
    Typ[r] = label("Typ", kType, kTypeWidth);
    RTime[r] = label("RTime", kFirst, kTimeWidth);
    HoldTexts(RTime[r], times);
    PTime[r] = label("PTime", kSecond, kPlayWidth);
    HoldTexts(PTime[r], times);
    CData[r] = label("CData", kScript, kScriptWidth);
    HoldTexts(CData[r], scripts);
    MData[r] = label("MData", kP7, kPortWidth);
    HoldTexts(MData[r], p7States);
    RData[r] = label("RData", kK5, kPortWidth);
    HoldTexts(RData[r], k5States);
    DTMF[r] = label("DTMF", kFirst, kFirstColumnWidth);
    HoldTexts(DTMF[r], controlModes);
    SData[r] = label("SData", -1, 0);
    SData[r]->setFont(fixed);
    Info[r] = label("Info", kLevels, kInfoWidth);
    Info[r]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The display keeps the place and size of the phone it shows: it is not in the grid.
    LCD[r] = label("LCD", -1, 0);
    LCD[r]->setMaximumHeight(QWIDGETSIZE_MAX);
    LCD[r]->setAutoFillBackground(true);
    LCD[r]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LCD[r]->setStyleSheet(QStringLiteral("background: silver;"));
    PlaceDisplay(k, kDisplayTop + kRowStep * r, kDisplayWidth, kDisplayHeight);

    LevCh[r] = new QProgressBar(PaintBox1);
    LevCh[r]->setObjectName(NumberedName("LevCh", k));
    LevCh[r]->setFixedSize(kBarWidth, kBarHeight);
    LevCh[r]->setRange(0, 128);
    LevCh[r]->setTextVisible(false);
    LevCh[r]->setProperty("tag", 0);
    bars->addWidget(LevCh[r], 0, Qt::AlignLeft);

    auto button = [&](int number, const char* text, int column) {
      auto* b = new QToolButton(this);
      b->setObjectName(NumberedName("SpeedButton", number));
      b->setText(QString::fromUtf8(text));
      b->setProperty("tag", k);
      b->setMinimumSize(kRowButton, kRowButton);
      b->setMaximumHeight(kRowStep - 3);
      grid_->addWidget(b, k, column);
      return b;
    };
    TreeButton[r] = button(k == 1 ? 1 : k + 1, "…", kTreeButton);
    ProgramButton[r] = button(k == 1 ? 2 : k + 16, "P", kProgramButton);
  }
  bars->addStretch(1);
  // The second column holds at least the widest phone state the system phones' view writes.
  secondColumnWidth_ = {0, kSecondWidth[1], kSecondWidth[2], kSecondWidth[3], kSecondWidth[4]};
  secondColumnWidth_[1] = std::max(secondColumnWidth_[1], WidestText(SData[0], {Qs(PhoneStateText({}))}) + 4);

  ScrollBar1 = new QScrollBar(Qt::Vertical, this);
  ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
  ScrollBar1->setRange(0, 240);
  ScrollBar1->setPageStep(16);
  grid_->addWidget(ScrollBar1, 1, kScroll, kRows, 1);
  ArrangeView(0);
}

void TStatusPanel::Place(QWidget* w, int row, int column, int columnSpan, Qt::Alignment align) {
  grid_->removeWidget(w);
  grid_->addWidget(w, row, column, 1, columnSpan, align);
}

void TStatusPanel::ArrangeView(int view) {
  if (view < 0 || view > 4 || view == view_) return;
  view_ = view;
  if (view == 0) Place(Label68, kHeadingRow, kScript, 1, Qt::AlignBottom);
  else Place(Label68, kHeadingRow, kSecond, kK5 - kSecond + 1, Qt::AlignBottom);
  // View 3 keeps the last column for the channel information.
  const int secondSpan = (view == 3 ? kK5 : kLevels) - kSecond + 1;
  const int rowSpan = (view == 0 ? kK5 : kLevels) - kChannel + 1;
  for (int r = 0; r < kRows; ++r) {
    const int k = r + 1;
    SData[r]->setMinimumWidth(secondColumnWidth_[static_cast<std::size_t>(view)]);
    if (view >= 1) Place(SData[r], k, kSecond, secondSpan);
    Bevel[r]->setMinimumWidth(view == 0 ? kRowWidthLevels : kRowWidthWide);
    Place(Bevel[r], k, kChannel, rowSpan, Qt::AlignBottom);
    Bevel[r]->lower();
  }
  Shape7->lower();
  Shape8->lower();
}

void TStatusPanel::WideFirstHeading(bool wide) {
  if (wide == wideHeading_) return;
  wideHeading_ = wide;
  Place(Label14, kHeadingRow, kType, wide ? kScroll - kType : kFirst - kType, Qt::AlignBottom);
}

int TStatusPanel::DisplayLeft() const { return Shape7->x() + kDisplayIndent; }

void TStatusPanel::PlaceDisplay(int row, int top, int width, int height) {
  if (row < 1 || row > kRows) return;
  // The phone's display is laid over the rows at its own pixels (it grows over the rows below
  // under the mouse); only its left follows the column it belongs to.
  LCD[static_cast<std::size_t>(row - 1)]->setGeometry(DisplayLeft(), top, width, height);
}

bool TStatusPanel::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Shape7 && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
    for (QLabel* lcd : LCD) lcd->move(DisplayLeft(), lcd->y());
  return QWidget::eventFilter(watched, e);
}

}  // namespace orv
