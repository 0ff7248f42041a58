// The channel status panel: its five views and pages, the level markers as painted, the level
// bars' modes, the phone display under the mouse, and the channel settings tree laid over it.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "core/UChannelState.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"

namespace orv {
namespace {

class SysSetPanelTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    Show();
    form->PageControl1->setCurrentIndex(0);
  }
  QStringList Headings() {
    QStringList h;
    for (QLabel* l : {form->Label14, form->Label15, form->Label16, form->Label68, form->Label69, form->Label70,
                      form->Label38})
      h << l->text();
    return h;
  }
  QColor Pixel(int x, int y) { return form->PaintBox1->grab().toImage().pixelColor(x, y); }
  void Hover(int row, bool enter) {
    QWidget* lcd = form->LCD[static_cast<std::size_t>(row - 1)];
    if (enter) {
      QEnterEvent e(QPointF(2, 2), QPointF(2, 2), lcd->mapToGlobal(QPointF(2, 2)));
      QApplication::sendEvent(lcd, &e);
    } else {
      QEvent e(QEvent::Leave);
      QApplication::sendEvent(lcd, &e);
    }
  }
};

TEST_F(SysSetPanelTest, ThePageFollowsTheScrollBar) {
  SetChannelType(241, "K6 ANAL RW");
  SetChannelType(256, "K6 ISDN PRA");
  form->ScrollBar1->setValue(240);
  for (int r = 0; r < 16; ++r)
    EXPECT_EQ(form->Kanal[static_cast<std::size_t>(r)]->text(), QStringLiteral("K%1:").arg(241 + r)) << r;
  EXPECT_EQ(form->Typ[0]->text(), QStringLiteral("ANAL"));
  EXPECT_EQ(form->Typ[15]->text(), QStringLiteral("ISDN"));
  EXPECT_EQ(form->ScrollBar1->maximum(), 240);  // no page reaches past channel 256
  form->ScrollBar1->setValue(16);
  EXPECT_EQ(form->Kanal[0]->text(), QStringLiteral("K017:"));
  // A first channel above 256 (never from the scroll bar) reads VIRT.
  form->BuildStatusView(250, 0);
  EXPECT_EQ(form->Typ[7]->text(), QStringLiteral("VIRT"));
  EXPECT_EQ(form->Typ[6]->text(), QStringLiteral("ISDN"));
}

TEST_F(SysSetPanelTest, TheFiveViews) {
  SetChannelType(1, "K6 ANAL RW");
  SetChannelPhoneModel(1, 0);
  SetChannelPhoneLcd(1, 0, "LINIA 1  12:00");
  SetChannelDtmf(2, "123#");
  SetChannelClip(2, "0221234567");
  SetChannelTriggerLevel(1, 20);
  SetChannelHoldLevel(1, 10);
  SetChannelRecLevel(3, 0x6000);
  const struct {
    QPushButton* button;
    QStringList headings;
    int rowWidth;
    const char* shot;
  } views[] = {
      {form->BitBtn6,
       {QString::fromUtf8("Typ kanału"), QStringLiteral("Nagrywanie"), QStringLiteral("Odtwarzanie"),
        QStringLiteral("TT9"), QStringLiteral("Port P7"), QStringLiteral("Port K5"),
        QString::fromUtf8("Wskaźniki poziomu")},
       495, "view0"},
      {form->BitBtn7,
       {QString::fromUtf8("Typ kanału"), QString::fromUtf8("Wyświetlacz LCD"), QString(),
        QStringLiteral("Stan aparatu"), QString(), QString(), QString()},
       765, "view1"},
      {form->BitBtn8,
       {QString::fromUtf8("Typ kanału"), QStringLiteral("Odbiornik DTMF-u"), QString(),
        QStringLiteral("Odbiornik CLIP-u"), QString(), QString(), QString()},
       765, "view2"},
      {form->BitBtn9,
       {QString::fromUtf8("Typ kanału"), QStringLiteral("Sterowanie"), QString(), QString::fromUtf8("Powiązanie"),
        QString(), QString(), QString()},
       765, "view3"},
      {form->BitBtn10,
       {QString::fromUtf8("Typ kanału"), QStringLiteral("Port TAPI/CTI"), QString(), QStringLiteral("Stan portu"),
        QString(), QString(), QString()},
       765, "view4"},
  };
  for (int v = 0; v < 5; ++v) {
    views[v].button->click();
    form->Timer1Timer();
    form->Timer1->stop();
    EXPECT_EQ(form->ViewMode(), v);
    EXPECT_EQ(Headings(), views[v].headings) << v;
    EXPECT_EQ(form->PaintBox1->isVisible(), v == 0) << v;
    EXPECT_EQ(form->Shape7->isVisible(), v == 1) << v;
    EXPECT_EQ(form->Shape8->isVisible(), v == 1) << v;
    for (int r = 0; r < 16; ++r) {
      const auto i = static_cast<std::size_t>(r);
      // The separators are the original's width at least and end before the level bars in view 0.
      ASSERT_GE(form->Bevel[i]->width(), views[v].rowWidth) << v;
      if (v == 0) ASSERT_LE(form->Bevel[i]->geometry().right(), form->PaintBox1->x()) << v;
      else ASSERT_GT(form->Bevel[i]->geometry().right(), form->PaintBox1->x()) << v;
      ASSERT_EQ(form->LevCh[i]->isVisible(), v == 0) << v;
      ASSERT_EQ(form->RTime[i]->isVisible(), v == 0) << v;
      ASSERT_EQ(form->RData[i]->isVisible(), v == 0) << v;
      ASSERT_EQ(form->LCD[i]->isVisible(), v == 1) << v;
      ASSERT_EQ(form->SData[i]->isVisible(), v >= 1) << v;
      ASSERT_EQ(form->DTMF[i]->isVisible(), v >= 2) << v;
      ASSERT_EQ(form->Info[i]->isVisible(), v == 3) << v;
      ASSERT_EQ(form->ProgramButton[i]->isVisible(), v <= 1) << v;
      ASSERT_TRUE(form->TreeButton[i]->isVisible()) << v;
    }
    const QString hint = v == 1   ? QStringLiteral("stat,mode,co01..c024,intercom,ring,sp-phone,mute,store,fwd,conf,message")
                         : v == 2 ? QStringLiteral("format,data,godzina,numer,nazwa")
                                  : QString();
    EXPECT_EQ(form->SData[4]->toolTip(), hint) << v;
    SaveScreenshot(form.get(), "TSysSet", views[v].shot);
  }
}

TEST_F(SysSetPanelTest, LevelMarkersArePaintedAtTheLevels) {
  SetChannelTriggerLevel(1, 0);
  SetChannelHoldLevel(1, 40);
  SetChannelTriggerLevel(2, 127);
  SetChannelHoldLevel(2, 127);  // the hold marker is painted over the trigger marker
  form->BitBtn6->click();
  const QColor green(0, 128, 0), red(255, 0, 0);
  // Row 0, trigger 0: apex (2, 17), base -1 to 5 at y 22.
  EXPECT_EQ(Pixel(2, 17), green);
  EXPECT_EQ(Pixel(0, 22), green);
  EXPECT_EQ(Pixel(5, 22), green);
  EXPECT_NE(Pixel(6, 22), green);
  EXPECT_NE(Pixel(2, 16), green);
  // Row 0, hold 40: apex at 82.
  EXPECT_EQ(Pixel(82, 17), red);
  EXPECT_EQ(Pixel(79, 22), red);
  // Row 1, level 127: apex at x 256, y 25 + 17.
  EXPECT_EQ(Pixel(256, 42), red);
  EXPECT_EQ(Pixel(259, 47), red);
  // The ten lines, black, every 26 pixels; the rest in the button face.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Pixel(26 * i, 100), QColor(0, 0, 0)) << i;
  EXPECT_EQ(Pixel(13, 100), form->palette().color(QPalette::Button));
  // Page 241-256: row 15 shows channel 256's markers.
  SetChannelTriggerLevel(256, 60);
  form->ScrollBar1->setValue(240);
  EXPECT_EQ(Pixel(122, 25 * 15 + 17), green);
}

TEST_F(SysSetPanelTest, ALevelBarPressedThreeTimesIsBackInMode0) {
  QProgressBar* bar = form->LevCh[6];
  const QColor face = form->palette().color(QPalette::Button);
  const QColor colours[3] = {QColor(0, 255, 0), QColor(255, 255, 0), face};
  for (int press = 1; press <= 3; ++press) {
    QTest::mousePress(bar, Qt::LeftButton);
    EXPECT_EQ(Tag(bar), press % 3) << press;
    EXPECT_EQ(bar->palette().color(QPalette::Window), colours[press - 1]) << press;
  }
  EXPECT_EQ(Tag(form->LevCh[5]), 0);  // each bar has its own mode
}

TEST_F(SysSetPanelTest, ThePhoneDisplayGrowsUnderTheMouse) {
  form->BitBtn7->click();
  for (std::uint16_t c = 1; c <= 16; ++c) SetChannelPhoneModel(c, 5);
  SetChannelPhoneModel(3, 0);
  SetChannelPhoneModel(16, 0);
  SetChannelPhoneModel(8, 3);
  auto visible = [&](int row) { return form->LCD[static_cast<std::size_t>(row - 1)]->isVisible(); };
  auto height = [&](int row) { return form->LCD[static_cast<std::size_t>(row - 1)]->height(); };

  Hover(3, true);
  EXPECT_EQ(height(3), 72);
  EXPECT_FALSE(visible(4));
  EXPECT_FALSE(visible(5));
  EXPECT_TRUE(visible(6));
  Hover(3, false);
  EXPECT_EQ(height(3), 24);
  EXPECT_TRUE(visible(4));
  EXPECT_TRUE(visible(5));

  Hover(16, true);  // the last row hides nothing
  EXPECT_EQ(height(16), 72);
  for (int r = 1; r <= 16; ++r) EXPECT_TRUE(visible(r)) << r;
  Hover(16, false);

  Hover(8, true);  // two-line display
  EXPECT_EQ(height(8), 36);
  EXPECT_FALSE(visible(9));
  EXPECT_TRUE(visible(10));
  Hover(8, false);
  EXPECT_TRUE(visible(9));

  const int before = height(2);
  Hover(2, true);  // another model: nothing
  EXPECT_EQ(height(2), before);
  EXPECT_TRUE(visible(3));
}

TEST_F(SysSetPanelTest, TheRowButtonOpensTheChannelInTheTreeAndTheCopyButtonFollowsTheSelection) {
  form->ScrollBar1->setValue(32);
  form->TreeButton[2]->click();  // row 3: channel 35
  EXPECT_TRUE(form->TreeView1->isVisible());
  EXPECT_EQ(form->Label14->text(), QString::fromUtf8("Aby zamknąć okno edycji kanału kliknij dowolny klawisz widoku"));
  EXPECT_TRUE(form->Label15->text().isEmpty());
  EXPECT_TRUE(form->Label38->text().isEmpty());
  EXPECT_FALSE(form->Kopiuj->isVisible());
  const QModelIndex node35 = form->ChannelTreeModel->IndexOf(ChannelNodeIndex(35));
  EXPECT_TRUE(form->TreeView1->isExpanded(node35));
  form->TreeView1->expand(form->ChannelTreeModel->IndexOf(ChannelNodeIndex(2)));
  form->TreeButton[0]->click();  // channel 33: every other node collapsed
  EXPECT_FALSE(form->TreeView1->isExpanded(node35));
  EXPECT_FALSE(form->TreeView1->isExpanded(form->ChannelTreeModel->IndexOf(ChannelNodeIndex(2))));
  EXPECT_TRUE(form->TreeView1->isExpanded(form->ChannelTreeModel->IndexOf(ChannelNodeIndex(33))));

  const struct {
    int node;
    bool shown;
    int tag;
  } clicks[] = {{ChannelNodeIndex(33), true, 33}, {ChannelItemIndex(33, 5), false, 33},
                {ChannelNodeIndex(7), true, 7},   {ChannelNodeIndex(256), true, 256}};
  for (const auto& c : clicks) {
    form->TreeView1->setCurrentIndex(form->ChannelTreeModel->IndexOf(c.node));
    form->TreeView1Click();
    EXPECT_EQ(form->Kopiuj->isVisible(), c.shown) << c.node;
    if (c.shown) {
      EXPECT_EQ(Tag(form->Kopiuj), c.tag) << c.node;
    }
  }
  SaveScreenshot(form.get(), "TSysSet", "channel-tree-copy-button");

  // A view button returns to the rows.
  form->BitBtn9->click();
  EXPECT_FALSE(form->TreeView1->isVisible());
  EXPECT_FALSE(form->Kopiuj->isVisible());
  EXPECT_EQ(form->Label15->text(), QStringLiteral("Sterowanie"));
}

}  // namespace
}  // namespace orv
