#pragma once
// The channel status panel of the system window: sixteen channel rows under their headings, the
// level bars over the level markers, the row separators, the two backgrounds of the system phones'
// view and the scroll bar that pages through the channels. What the rows show, and when, is the
// window's (USysSetPanel.cpp, USysSetRefresh.cpp); this class builds the controls and lays them
// out for a view.
//
// The columns are a grid that grows with the texts it shows. The rows are a fixed strip: 25
// pixels apart from the panel's top at 56, because the markers painted beside the level bars
// (PaintBox1) are drawn at those pixels, and the phone displays take the pixel sizes and places
// of the phones they show, growing over the rows below under the mouse.
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>
#include <array>

namespace orv {

class TStatusPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 16;
  // Row 1's top in the panel, and the distance between rows.
  static constexpr int kRowTop = 56;
  static constexpr int kRowStep = 25;
  // The level markers' picture.
  static constexpr int kPaintBoxWidth = 265;
  static constexpr int kPaintBoxHeight = 401;

  explicit TStatusPanel(QWidget* parent = nullptr);

  // Headings, left to right as view 0 shows them.
  QLabel* Label14;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* Label68;
  QLabel* Label69;
  QLabel* Label70;
  QLabel* Label38;
  std::array<QLabel*, kRows> Kanal{}, Typ{}, RTime{}, PTime{}, CData{}, MData{}, RData{}, SData{}, LCD{}, DTMF{},
      Info{};
  std::array<QProgressBar*, kRows> LevCh{};        // on PaintBox1, over their rows' markers
  std::array<QToolButton*, kRows> TreeButton{};     // SpeedButton1, SpeedButton3-17
  std::array<QToolButton*, kRows> ProgramButton{};  // SpeedButton2, SpeedButton18-32
  std::array<QFrame*, kRows> Bevel{};               // the row separators
  QFrame* Shape7;                                   // view 1's backgrounds
  QFrame* Shape8;
  QWidget* PaintBox1;
  QScrollBar* ScrollBar1;

  // Lays the columns out for view 0-4: where the second column and the fourth heading stand, how
  // wide the second column and the row separators are at least (the separators run the whole
  // row). Which controls show is the caller's.
  void ArrangeView(int view);
  // The first heading over the whole row (for the hint it shows while the settings tree lies over
  // the rows), or over its own column only.
  void WideFirstHeading(bool wide);
  // The display label of row 1-16 at the phone model's top (in the panel), width and height.
  void PlaceDisplay(int row, int top, int width, int height);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int DisplayLeft() const;
  void Place(QWidget* w, int row, int column, int columnSpan, Qt::Alignment align = {});

  QGridLayout* grid_;
  std::array<int, 5> secondColumnWidth_{};
  int view_ = -1;
  bool wideHeading_ = false;
};

}  // namespace orv
