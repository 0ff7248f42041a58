// The channel status panel of the system window: the view of the sixteen rows, the view buttons,
// the scroll bar, the level markers and the level bars' modes, the phone display under the mouse,
// and the row buttons that open the channel settings tree.
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "ui/common/PlText.h"
#include "ui/window/UStatusPanel.h"
#include "ui/window/USystemSet.h"

namespace orv {
namespace {

// The paint box of the level markers.
constexpr int kPaintBoxWidth = TStatusPanel::kPaintBoxWidth;
constexpr int kPaintBoxHeight = TStatusPanel::kPaintBoxHeight;
constexpr int kMarkerLines = 10;
constexpr int kMarkerLineStep = 26;
constexpr int kRowStep = TStatusPanel::kRowStep;
// The display label's height at rest and under the mouse (model 0: six lines, model 3: two).
constexpr int kLcdHeight = 24;
constexpr int kLcdHeightSixLines = 72;
constexpr int kLcdHeightTwoLines = 36;

const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);

// The marker of level T (0-127) in row i: a filled triangle with its apex at (2T + 2, 25i + 17) and
// its base from 2T - 1 to 2T + 5 at 25i + 22, drawn span by span so both ends of every span are
// on, whatever the painter's rules for edges.
void Marker(QPainter& canvas, int row, int level, const QColor& colour) {
  const int apexX = 2 * level + 2;
  const int apexY = kRowStep * row + 17;
  constexpr int kHeight = 5;
  constexpr int kHalfBase = 3;
  for (int dy = 0; dy <= kHeight; ++dy) {
    const int half = (kHalfBase * 2 * dy + kHeight) / (2 * kHeight);
    canvas.fillRect(apexX - half, apexY + dy, 2 * half + 1, 1, colour);
  }
}

}  // namespace

int TSysSet::FirstChannel() const { return ScrollBar1->value() + 1; }

int TSysSet::ViewMode() const { return Tag(BitBtn6); }

void TSysSet::SetUpPanel() {
  for (int r = 0; r < kRows; ++r) {
    LevCh[r]->installEventFilter(this);
    LCD[r]->installEventFilter(this);
  }
  PaintBox1->installEventFilter(this);
}

bool TSysSet::PanelEvent(QObject* watched, QEvent* e) {
  if (watched == PaintBox1 && e->type() == QEvent::Paint) {
    QPainter canvas(PaintBox1);
    PaintBox1Paint(canvas);
    return true;
  }
  for (int r = 0; r < kRows; ++r) {
    if (watched == LevCh[r] && e->type() == QEvent::MouseButtonPress) {
      LevChMouseDown(r + 1);
      return false;
    }
    if (watched == LCD[r]) {
      if (e->type() == QEvent::Enter) LCDMouseEnter(r + 1);
      else if (e->type() == QEvent::Leave) LCDMouseLeave(r + 1);
      return false;
    }
  }
  return false;
}

void TSysSet::BuildStatusView(int firstChannel, int view) {
  struct Headings {
    const char* texts[7];
  };
  static constexpr Headings kHeadings[5] = {
      {{"Typ kanału", "Nagrywanie", "Odtwarzanie", "TT9", "Port P7", "Port K5", "Wskaźniki poziomu"}},
      {{"Typ kanału", "Wyświetlacz LCD", "", "Stan aparatu", "", "", ""}},
      {{"Typ kanału", "Odbiornik DTMF-u", "", "Odbiornik CLIP-u", "", "", ""}},
      {{"Typ kanału", "Sterowanie", "", "Powiązanie", "", "", ""}},
      {{"Typ kanału", "Port TAPI/CTI", "", "Stan portu", "", "", ""}}};
  if (view < 0 || view > 4) return;
  QLabel* headings[7] = {Label14, Label15, Label16, Label68, Label69, Label70, Label38};
  for (int i = 0; i < 7; ++i) headings[i]->setText(QString::fromUtf8(kHeadings[view].texts[i]));
  // Every column of every view hidden, then this view's shown.
  PaintBox1->setVisible(view == 0);
  Shape7->setVisible(view == 1);
  Shape8->setVisible(view == 1);
  StatusPanel->ArrangeView(view);
  StatusPanel->WideFirstHeading(false);
  for (int r = 0; r < kRows; ++r) {
    const int c = firstChannel + r;
    Typ[r]->setText(c > kTreeChannels ? QStringLiteral("VIRT")
                                      : Qs(GetChannelType(static_cast<std::uint16_t>(c))).mid(3, 4));
    Kanal[r]->setText(QLatin1Char('K') + QZeroPad(c, 3) + QLatin1Char(':'));
    for (QWidget* w : {static_cast<QWidget*>(LevCh[r]), static_cast<QWidget*>(RTime[r]),
                       static_cast<QWidget*>(PTime[r]), static_cast<QWidget*>(CData[r]),
                       static_cast<QWidget*>(MData[r]), static_cast<QWidget*>(RData[r])})
      w->setVisible(view == 0);
    LCD[r]->setVisible(view == 1);
    SData[r]->setVisible(view >= 1);
    DTMF[r]->setVisible(view >= 2);
    Info[r]->setVisible(view == 3);
    ProgramButton[r]->setVisible(view <= 1);
    if (view == 1)
      SData[r]->setToolTip(QStringLiteral("stat,mode,co01..c024,intercom,ring,sp-phone,mute,store,fwd,conf,message"));
    else if (view == 2)
      SData[r]->setToolTip(QStringLiteral("format,data,godzina,numer,nazwa"));
    else
      SData[r]->setToolTip(QString());
  }
  if (view == 0) PaintBox1->update();
}

void TSysSet::PaintBox1Paint(QPainter& canvas) {
  canvas.fillRect(0, 0, kPaintBoxWidth, kPaintBoxHeight, palette().color(QPalette::Button));
  canvas.setPen(Qt::black);
  for (int i = 0; i < kMarkerLines; ++i)
    canvas.drawLine(kMarkerLineStep * i, 0, kMarkerLineStep * i, kPaintBoxHeight);
  const int position = ScrollBar1->value();
  // All trigger markers first, then the hold markers over them.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kRows; ++i) {
      const int c = position + i + 1;
      if (c > kTreeChannels) break;
      const auto ch = static_cast<std::uint16_t>(c);
      const int level = pass == 0 ? GetChannelTriggerLevel(ch) : GetChannelHoldLevel(ch);
      Marker(canvas, i, level, pass == 0 ? kGreen : kRed);
    }
  }
}

// ---- view buttons and scroll bar ---------------------------------------------------------------

namespace {
void SetView(TSysSet& f, int view) {
  // Back to the rows: the program editor (after its leave check), the settings tree and the copy
  // button go.
  if (f.Panel1->isVisible()) f.ComboBox1Enter();
  f.Panel1->hide();
  f.Memo1->hide();
  f.TreeView1->hide();
  f.Kopiuj->hide();
  SetTag(f.BitBtn6, view);
  f.BuildStatusView(f.FirstChannel(), view);
}
}  // namespace

void TSysSet::BitBtn6Click() { SetView(*this, 0); }
void TSysSet::BitBtn7Click() { SetView(*this, 1); }
void TSysSet::BitBtn8Click() { SetView(*this, 2); }
void TSysSet::BitBtn9Click() { SetView(*this, 3); }
void TSysSet::BitBtn10Click() { SetView(*this, 4); }

void TSysSet::ScrollBar1Change() { BuildStatusView(FirstChannel(), ViewMode()); }

// ---- level bars and the phone display ----------------------------------------------------------

void TSysSet::LevChMouseDown(int row) {
  if (row < 1 || row > kRows) return;
  QProgressBar* bar = LevCh[static_cast<std::size_t>(row - 1)];
  const int mode = (Tag(bar) + 1) % 3;
  SetTag(bar, mode);
  QPalette p = bar->palette();
  p.setColor(QPalette::Window, mode == 1 ? kLime : mode == 2 ? kYellow : palette().color(QPalette::Button));
  bar->setPalette(p);
  bar->setAutoFillBackground(mode != 0);
  bar->update();
}

void TSysSet::LCDMouseEnter(int row) {
  if (row < 1 || row > kRows) return;
  const auto c = static_cast<std::uint16_t>(FirstChannel() + row - 1);
  if (c > kTreeChannels) return;
  QLabel* lcd = LCD[static_cast<std::size_t>(row - 1)];
  switch (GetChannelPhoneModel(c)) {
    case 0:
      lcd->resize(lcd->width(), kLcdHeightSixLines);
      for (int k = row + 1; k <= std::min(row + 2, kRows); ++k) LCD[static_cast<std::size_t>(k - 1)]->hide();
      lcd->raise();
      break;
    case 3:
      lcd->resize(lcd->width(), kLcdHeightTwoLines);
      if (row < kRows) LCD[static_cast<std::size_t>(row)]->hide();
      lcd->raise();
      break;
    default: break;
  }
}

void TSysSet::LCDMouseLeave(int row) {
  if (row < 1 || row > kRows) return;
  const auto c = static_cast<std::uint16_t>(FirstChannel() + row - 1);
  if (c > kTreeChannels) return;
  QLabel* lcd = LCD[static_cast<std::size_t>(row - 1)];
  switch (GetChannelPhoneModel(c)) {
    case 0:
      lcd->resize(lcd->width(), kLcdHeight);
      for (int k = row + 1; k <= std::min(row + 2, kRows); ++k) LCD[static_cast<std::size_t>(k - 1)]->show();
      break;
    case 3:
      lcd->resize(lcd->width(), kLcdHeight);
      if (row < kRows) LCD[static_cast<std::size_t>(row)]->show();
      break;
    default: break;
  }
}

// ---- the channel settings tree over the rows ---------------------------------------------------

void TSysSet::SpeedButton1Click(int row) {
  Label14->setText(QString::fromUtf8("Aby zamknąć okno edycji kanału kliknij dowolny klawisz widoku"));
  for (QLabel* l : {Label15, Label16, Label68, Label69, Label70, Label38}) l->setText(QString());
  StatusPanel->WideFirstHeading(true);
  TreeView1->show();
  TreeView1->raise();
  Kopiuj->hide();
  const int c = ScrollBar1->value() + row;
  if (ChannelTreeModel->NodeCount() != kChannelTreeNodes || c < 1 || c > kTreeChannels) return;
  TreeView1->collapseAll();
  const QModelIndex node = ChannelTreeModel->IndexOf(ChannelNodeIndex(c));
  TreeView1->expand(node);
  TreeView1->scrollTo(node, QAbstractItemView::PositionAtTop);
}

void TSysSet::TreeView1Click() {
  const QModelIndex node = TreeView1->currentIndex();
  const QString text = node.isValid() ? node.data(Qt::DisplayRole).toString() : QString();
  if (text.startsWith(QString::fromUtf8("Kanał"))) {
    SetTag(Kopiuj, text.mid(6, 3).trimmed().toInt());
    Kopiuj->show();
    Kopiuj->raise();
  } else {
    Kopiuj->hide();
  }
}

}  // namespace orv
