// The K5 setup dialog and the dialogs it opens at a desktop's font and at one a quarter larger:
// every label, button, check box, group title, tab and column caption shows its whole text, and
// no control reaches past its parent. A screenshot of each state at both sizes.
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "tests/support/K5SetupTestKit.h"
#include "tests/support/LumoKit.h"
#include "ui/ULumoNetPol.h"
#include "ui/k5setup/UK5Copy.h"
#include "ui/k5setup/UK5Lumo.h"
#include "ui/k5setup/UK5Netw.h"
#include "ui/k5setup/UK5SmdrForm.h"
#include "ui/k5setup/UK5Syst.h"
#include "ui/k5setup/UK5View.h"
#include "ui/testing/TextFit.h"

namespace orv::test {
namespace {

// The font a desktop gives and one a quarter larger, with the tag their screenshots carry.
const struct {
  double scale;
  const char* tag;
} kFonts[] = {{1.0, "100"}, {1.25, "125"}};

class K5SetupTextsFit : public K5SetupTest {
 protected:
  // Lays the form out as it is now, checks it and saves its screenshot.
  void Check(QWidget* form, const char* name, const std::string& state) {
    // A text set from outside posts layout requests from the innermost layout outwards and the
    // window's new minimum resizes it: a few rounds until nothing is pending.
    for (int round = 0; round < 4; ++round) {
      SpinEvents();
      if (form->layout() != nullptr) form->layout()->activate();
    }
    for (const TextCut& cut : CutTexts(form))
      ADD_FAILURE() << name << " " << state << ": " << cut.Describe().toStdString();
    SaveScreenshot(form, QString::fromLatin1(name), QString::fromStdString(state));
  }
};

TEST_F(K5SetupTextsFit, TheSetupDialogInEveryConnectionKind) {
  for (const auto& font : kFonts) {
    ScopedDesktopFont desktop(font.scale);
    TK5Inst& d = Open();
    // The longest texts the panel and the drawing show.
    const char* const kValues[] = {"4'194'304", "4'194'304", "4'194'304", "100%",   "2024-12-31",
                                   "23:59'59",  "12345678",  "K5AT 3.21", "256"};
    for (int i = 0; i < 9; ++i) d.Par[i]->setText(QString::fromUtf8(kValues[i]));
    d.Last[0]->setText(QStringLiteral("99:59:59"));
    d.Last[1]->setText(QStringLiteral("2024-12-31"));
    d.Last[2]->setText(QStringLiteral("23:59:59"));
    d.VRej->setText(QStringLiteral("K5AT 3.21"));
    d.VKarta->setText(QStringLiteral("SD 2GB"));
    d.LIpTyp->setText(QStringLiteral("Z5ER"));
    d.LSmdr[1]->setText(QStringLiteral("115200 bodów\n8 bitów\nNone"));
    const char* const kKinds[] = {"kabel", "modem", "plik", "siec", "karta"};
    for (int item = 0; item < 5; ++item) {
      d.Polaczenie->setCurrentIndex(item);
      Check(&d, "TK5Inst", std::string(kKinds[item]) + "-" + font.tag);
    }
    dlg.reset();
  }
}

TEST_F(K5SetupTextsFit, TheSmallDialogsOfTheSetup) {
  for (const auto& font : kFonts) {
    ScopedDesktopFont desktop(font.scale);
    const std::string tag = font.tag;
    {
      TK5Copy c(nullptr);
      c.SetParam(QStringLiteral("Kopiuj nastawy portu 001"), 1, 256);
      c.show();
      Check(&c, "TK5Copy", tag);
    }
    {
      TK5Syst s(nullptr);
      s.Prof = kInst;
      s.show();
      Check(&s, "TK5Syst", "buttons-" + tag);
      s.Memo1->show();
      s.Memo1->raise();
      Check(&s, "TK5Syst", "modem-" + tag);
    }
    {
      TK5Netw f(nullptr);
      f.Prof = kInst;
      f.Timer1->stop();
      f.show();
      f.Timer1->stop();
      f.Button1->show();  // the service level's "Domyślna" too
      Check(&f, "TK5Netw", tag);
    }
    {
      TK5View v(nullptr);
      v.show();
      Check(&v, "TK5View", tag);
    }
  }
}

TEST_F(K5SetupTextsFit, TheTerminalAndTheLumoDialog) {
  LumoNetPolInit();
  boxes = std::make_unique<ScriptedMessageBox>();
  for (const auto& font : kFonts) {
    ScopedDesktopFont desktop(font.scale);
    const std::string tag = font.tag;
    {
      TK5Smdr w(nullptr);
      w.OpenTerminal(kInst);
      w.Timer1->stop();
      Check(&w, "TK5Smdr", "terminal-" + tag);
    }
    {
      // The dialog filled from a running Lumo service, as the operator sees it.
      RunningLumo lumo;
      ASSERT_TRUE(lumo.Start());
      LumoSetTarget("127.0.0.1", lumo.Port());
      TLumoConf d(nullptr);
      d.Timer2->stop();
      d.show();
      ASSERT_TRUE(WaitUntil([&] {
        SpinEvents(1);
        return !d.Busy();
      }, 60000));
      EXPECT_TRUE(boxes->Shown().empty());
      for (int page = 0; page < d.PageControl1->count(); ++page) {
        d.PageControl1->setCurrentIndex(page);
        Check(&d, "TLumoConf", "page" + std::to_string(page + 1) + "-" + tag);
      }
    }
  }
  boxes.reset();
  LumoNetPolDone();
}

}  // namespace
}  // namespace orv::test
