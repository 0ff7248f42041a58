#include "ui/window/UP7Page.h"

#include <QGridLayout>
#include <QStyle>

#include "ui/window/UWindowLayout.h"

namespace orv {
namespace {

enum Column : int { kActive, kId, kPorts, kFirstChannel, kLastChannel, kDescription, kImage };
// The original form's sizes: the least each column takes, and the rows' height.
constexpr int kIdWidth = 44;
constexpr int kPortsWidth = 30;
constexpr int kMapWidth = 40;
constexpr int kLastWidth = 50;
constexpr int kDescriptionWidth = 440;
constexpr int kRowHeight = 26;
constexpr int kImageSide = 18;
// An edit box's frame and text margins, both sides.
constexpr int kEditFrame = 16;

}  // namespace

TP7Page::TP7Page(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet5"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(0);
  grid->addWidget(NewLabel(this, nullptr, QStringLiteral("Aktywny")), 0, kActive);
  grid->addWidget(NewLabel(this, nullptr, QStringLiteral("Id")), 0, kId);
  grid->addWidget(NewLabel(this, nullptr, QStringLiteral("Porty")), 0, kPorts);
  grid->addWidget(NewLabel(this, nullptr, QString::fromUtf8("Mapuj do kanałów")), 0, kFirstChannel, 1, 2);
  grid->addWidget(NewLabel(this, nullptr, QStringLiteral("Opis rozszerzenia")), 0, kDescription);
  const QPixmap bin = style()->standardIcon(QStyle::SP_DialogDiscardButton).pixmap(16, 16);
  for (int i = 0; i <= kRows; ++i) {
    Image[i] = new QLabel(this);
    Image[i]->setObjectName(NumberedName("Image", i + 1));
    Image[i]->setPixmap(bin);
    Image[i]->setToolTip(QStringLiteral("Wyrejestruj rozszerzenie"));
    Image[i]->setFixedSize(kImageSide, kImageSide);
    grid->addWidget(Image[i], i < kRows ? i + 1 : 0, kImage);
  }
  for (int r = 0; r < kRows; ++r) {
    const int n = r + 1;
    grid->setRowMinimumHeight(n, kRowHeight);
    MAc[r] = new QCheckBox(this);
    MAc[r]->setObjectName(NumberedName("MAc", n));
    grid->addWidget(MAc[r], n, kActive, Qt::AlignCenter);
    auto label = [&](const char* base, int column, int minWidth) {
      QLabel* l = NewLabel(this, nullptr, QString(), minWidth);
      l->setObjectName(NumberedName(base, n));
      grid->addWidget(l, n, column);
      return l;
    };
    MId[r] = label("MId", kId, kIdWidth);
    MId[r]->setAutoFillBackground(true);
    HoldTexts(MId[r], {QStringLiteral("FFF")});
    MPr[r] = label("MPr", kPorts, kPortsWidth);
    HoldTexts(MPr[r], {QStringLiteral("??"), QStringLiteral("99")});
    MIx[r] = new QLineEdit(this);
    MIx[r]->setObjectName(NumberedName("MIx", n));
    // Three digits, or the "???" of a module without ports, inside the box's frame and margins.
    MIx[r]->setFixedWidth(
        std::max(kMapWidth, WidestText(MIx[r], {QStringLiteral("???"), QStringLiteral("000")}) + kEditFrame));
    grid->addWidget(MIx[r], n, kFirstChannel);
    MZx[r] = label("MZx", kLastChannel, kLastWidth);
    HoldTexts(MZx[r], {QStringLiteral("..???"), QStringLiteral("..000")});
    MTp[r] = label("MTp", kDescription, kDescriptionWidth);
  }
  grid->setColumnStretch(kDescription, 1);
  grid->setRowStretch(kRows + 1, 1);
}

}  // namespace orv
