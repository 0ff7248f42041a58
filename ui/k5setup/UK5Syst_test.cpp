// The K5 service dialog against the simulated recorder (reset asked first and sent once, a
// failed program update, the modem log) and the text viewer.
#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>

#include "core/Ansi.h"
#include "k5/UK5Boot.h"
#include "tests/support/K5SetupTestKit.h"
#include "ui/k5setup/UK5Syst.h"
#include "ui/k5setup/UK5View.h"

namespace orv::test {
namespace {

class K5Service : public K5SetupTest {
 protected:
  void TearDown() override {
    syst.reset();
    K5SetupTest::TearDown();
  }
  TK5Syst& Show() {
    if (!boxes) boxes = std::make_unique<ScriptedMessageBox>();
    syst = std::make_unique<TK5Syst>(nullptr);
    syst->Prof = kInst;
    syst->show();
    return *syst;
  }
  std::unique_ptr<TK5Syst> syst;
};

TEST_F(K5Service, ResetAsksFirstAndOnlyYesSendsTheCommandOnce) {
  RecorderOnUsb();
  TK5Syst& s = Show();
  EXPECT_EQ(s.windowTitle(), QStringLiteral("K5Syst"));
  SaveScreenshot(&s, "TK5Syst", "buttons");
  boxes->Answer(kIdNo);
  s.ResetClick();
  s.ResetClick();  // time-out: the default is not Yes
  EXPECT_EQ(CountCommand(127), 0);
  ASSERT_EQ(boxes->Shown().size(), 2u);
  EXPECT_EQ(boxes->Shown()[0].text,
            QStringLiteral("Czy zresetować bufor rejestratora ? Niepobrane rozmowy zostaną utracone."));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(boxes->Shown()[0].Buttons(), kMbYesNo);
  boxes->Answer(kIdYes);
  s.ResetClick();
  EXPECT_EQ(CountCommand(127), 1);
  ASSERT_EQ(boxes->Shown().size(), 4u);
  EXPECT_EQ(boxes->Shown()[3].text, QStringLiteral("Bufor rejestratora zresetowany."));
}

TEST_F(K5Service, ResetWithTheRecorderOffIsSentOnceAndReported) {
  RecorderOnLoop();
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 100);
  TK5Syst& s = Show();
  boxes->Answer(kIdYes);
  s.ResetClick();
  EXPECT_EQ(CountCommand(127), 1);
  ASSERT_EQ(boxes->Shown().size(), 2u);
  EXPECT_EQ(boxes->Shown()[1].text, QStringLiteral("Brak komunikacji z rejestratorem."));
  EXPECT_EQ(boxes->Shown()[1].caption, QStringLiteral("Błąd"));
  EXPECT_EQ(boxes->Shown()[1].Icon(), kMbIconError);
}

TEST_F(K5Service, AFailedUpdateReportsItsTextWithTheLineBreak) {
  RecorderOnUsb();
  SetK5FirmwareFolder(dir_.path());  // no program file there
  TK5Syst& s = Show();
  s.BootLoaderClick();
  ASSERT_EQ(boxes->Shown().size(), 2u);
  EXPECT_EQ(boxes->Shown()[0].text,
            QStringLiteral("Proszę wyłączyć zasilanie rejestratora na 5 sekund, następnie włączyć i "
                           "kliknąć \"OK\"."));
  EXPECT_EQ(boxes->Shown()[1].text,
            QStringLiteral("Wystąpił błąd w trakcie aktualizowania oprogramowania rejestratora.\r\n"));
  EXPECT_EQ(boxes->Shown()[1].caption, QStringLiteral("Błąd"));
}

TEST_F(K5Service, ModemShowsTheLogOverTheButtons) {
  TK5Syst& s = Show();
  s.ModemClick();
  EXPECT_TRUE(s.Memo1->isVisible());
  EXPECT_TRUE(s.Memo1->toPlainText().isEmpty());  // never dialled
  SaveScreenshot(&s, "TK5Syst", "modem");
}

TEST(K5View, LoadsAWindows1250FileOrStaysEmpty) {
  TempDir dir;
  const std::string path = dir / "rozmowy.txt";
  std::ofstream(path, std::ios::binary) << ToAnsi("Łódź 0221234567 00:01:23\r\nŻółć 112\r\n");
  TK5View v(nullptr);
  v.setWindowTitle(QStringLiteral("Podgląd pliku \"rozmowy.txt\""));
  ASSERT_TRUE(v.LoadFromFile(QString::fromStdString(path)));
  EXPECT_TRUE(v.RichEdit1->toPlainText().startsWith(QStringLiteral("Łódź 0221234567")));
  EXPECT_TRUE(v.RichEdit1->font().italic());
  v.show();
  SaveScreenshot(&v, "TK5View", "file");
  EXPECT_FALSE(v.LoadFromFile(QString::fromStdString(dir / "brak.txt")));
  EXPECT_TRUE(v.RichEdit1->toPlainText().isEmpty());
}

}  // namespace
}  // namespace orv::test
