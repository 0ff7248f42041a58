// The channel status panel of the system window: the view of the sixteen rows, the view buttons,
// the scroll bar, the level bars' modes and the row buttons that open the channel settings tree.
#include "core/URecordingSettings.h"
#include "ui/common/PlText.h"
#include "ui/window/USystemSet.h"

namespace orv {

int TSysSet::FirstChannel() const { return ScrollBar1->value() + 1; }

int TSysSet::ViewMode() const { return Tag(BitBtn6); }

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
  PaintBox1->setVisible(view == 0);
  // Where the second column starts in each view.
  static constexpr int kSDataX[5] = {0, 256, 272, 272, 272};
  static constexpr int kSDataW[5] = {0, 516, 500, 288, 500};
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
    if (view >= 1) SData[r]->setGeometry(kSDataX[view], SData[r]->y(), kSDataW[view], 16);
    if (view == 1)
      SData[r]->setToolTip(QStringLiteral("stat,mode,co01..c024,intercom,ring,sp-phone,mute,store,fwd,conf,message"));
    else if (view == 2)
      SData[r]->setToolTip(QStringLiteral("format,data,godzina,numer,nazwa"));
    else
      SData[r]->setToolTip(QString());
  }
}

void TSysSet::BitBtn6Click() {
  SetTag(BitBtn6, 0);
  BuildStatusView(FirstChannel(), 0);
}
void TSysSet::BitBtn7Click() {
  SetTag(BitBtn6, 1);
  BuildStatusView(FirstChannel(), 1);
}
void TSysSet::BitBtn8Click() {
  SetTag(BitBtn6, 2);
  BuildStatusView(FirstChannel(), 2);
}
void TSysSet::BitBtn9Click() {
  SetTag(BitBtn6, 3);
  BuildStatusView(FirstChannel(), 3);
}
void TSysSet::BitBtn10Click() {
  SetTag(BitBtn6, 4);
  BuildStatusView(FirstChannel(), 4);
}

void TSysSet::ScrollBar1Change() { BuildStatusView(FirstChannel(), ViewMode()); }

// The bar's display mode (current, mean, maximum level) is stepped by the panel's mouse handler.
void TSysSet::LevChMouseDown(int) {}

void TSysSet::SpeedButton1Click(int) {}

void TSysSet::TreeView1Click() {}

}  // namespace orv
