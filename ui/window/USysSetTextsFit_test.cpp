// The system window's texts fit: on every page and in every view of the channel panel, at the
// desktop's font and at a font 25 % larger, each label, button, check box, tab, group title and
// grid heading shows its whole text, and no control leaves its parent.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include "core/UChannelState.h"
#include "ui/testing/SysSetFixture.h"
#include "ui/testing/TextFit.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

// What does not fit among the shown controls of the window, one line each.
QStringList Unfit(QWidget* root) {
  QStringList faults;
  for (const TextCut& cut : CutTexts(root)) faults << cut.Describe();
  return faults;
}

class SysSetTextsFitTest : public SysSetFixture, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    desktop_ = QApplication::font();
    QFont f = desktop_;
    f.setPointSizeF(desktop_.pointSizeF() * GetParam());
    QApplication::setFont(f);
    SysSetFixture::SetUp();
    SetChannelType(1, "K6 ANAL RW");
    SetChannelType(2, "K6 ISDN PRA");
    SetChannelType(3, "K6 SYS");
    Show();
  }
  void TearDown() override {
    SysSetFixture::TearDown();
    QApplication::setFont(desktop_);
  }
  void ExpectFit(const char* state) {
    form->Timer1Timer();
    form->Timer1->stop();
    QApplication::processEvents();
    const QStringList faults = Unfit(form.get());
    EXPECT_TRUE(faults.isEmpty()) << state << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
  }

 private:
  QFont desktop_;
};

TEST_P(SysSetTextsFitTest, EveryPageAndView) {
  form->PageControl1->setTabVisible(3, true);  // the console, as after its key sequence
  const char* pages[5] = {"channels", "system", "p7", "console", "sip"};
  for (int p = 0; p < 5; ++p) {
    form->PageControl1->setCurrentIndex(p);
    if (p == 1) form->TreeView2->expandAll();
    ExpectFit(pages[p]);
  }
  form->PageControl1->setCurrentIndex(0);
  QPushButton* views[5] = {form->BitBtn6, form->BitBtn7, form->BitBtn8, form->BitBtn9, form->BitBtn10};
  for (int v = 0; v < 5; ++v) {
    views[v]->click();
    ExpectFit(QStringLiteral("view %1").arg(v).toLatin1().constData());
  }
  form->TreeButton[0]->click();
  ExpectFit("channel tree");
  form->BitBtn6->click();
  form->ProgramButton[0]->click();
  ExpectFit("program");
}

// No row of the system tree runs off its right edge but a long folder path, which scrolls.
TEST_P(SysSetTextsFitTest, TheSystemTreeShowsItsRowsWhole) {
  form->PageControl1->setCurrentIndex(1);
  form->Timer1Timer();
  form->Timer1->stop();
  QTreeView* tree = form->TreeView2;
  tree->expandAll();
  QApplication::processEvents();
  const QFontMetrics fm = tree->fontMetrics();
  const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
  int checked = 0;
  for (int i = 0; i < kSystemTreeNodes; ++i) {
    const QModelIndex index = form->SystemTreeModel->IndexOf(i);
    const QString text = index.data().toString();
    if (text.contains(QLatin1Char('/'))) continue;
    tree->scrollTo(index);
    ASSERT_EQ(tree->horizontalScrollBar()->value(), 0);
    // The item's rectangle starts at its icon.
    const int right = tree->visualRect(index).left() + icon + fm.horizontalAdvance(text);
    EXPECT_LE(right, tree->viewport()->width()) << i << " " << text.toStdString();
    ++checked;
  }
  EXPECT_GT(checked, 200);
  // The test's folders are short: nothing to scroll to.
  EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, SysSetTextsFitTest, ::testing::Values(1.0, 1.25),
                         [](const ::testing::TestParamInfo<double>& i) {
                           return i.param == 1.0 ? std::string("DesktopFont") : std::string("Larger");
                         });

}  // namespace
}  // namespace orv
