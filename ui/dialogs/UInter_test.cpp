// The remote access dialog on the real network users block and its file.
#include "ui/dialogs/UInter.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <vector>

#include "core/UNetUsers.h"
#include "core/UTypy.h"
#include "tests/support/TestSupport.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

// The block saved and put back, a data folder of its own with an empty block's file.
class InterTest : public ::testing::Test {
 protected:
  InterTest() : saved_(kNetUsersSize), savedFolder_(GetDataFolder()) {
    ReadNetUsers(saved_.data());
    (void)LoadWorkFolderFrom(dir_.path());
    std::vector<char> empty(kNetUsersSize, 0);
    WriteNetUsers(empty.data());
    SetNetServerEnabled(1);
    SetNetServerPort(5001);
    SetNetUserName(1, "biuro");
    SetNetUserPassword(1, "tajne1");
    SetNetUserRange(1, "*", 1);
    SetNetUserVoice(1, 1);
    EXPECT_TRUE(SaveNetUsersFile(File()));
  }
  ~InterTest() override {
    WriteNetUsers(saved_.data());
    if (!savedFolder_.empty()) (void)LoadWorkFolderFrom(savedFolder_);
  }
  std::string File() const { return dir_ / "NetUsers.K5P"; }
  std::vector<char> Block() const {
    std::vector<char> b(kNetUsersSize);
    ReadNetUsers(b.data());
    return b;
  }

  test::KeepCurrentFolder keep_;
  test::TempDir dir_;
  std::vector<char> saved_;
  std::string savedFolder_;
  ScriptedMessageBox boxes;
};

TEST_F(InterTest, ShowsTheBlockAndStoresItOnOk) {
  TInter d;
  d.show();
  // The design's size is where the dialog starts; the font may make it larger.
  EXPECT_GE(d.width(), 617);
  EXPECT_GE(d.height(), 464);
  EXPECT_EQ(d.User[0]->text(), QStringLiteral("biuro"));
  EXPECT_EQ(d.Pass[0]->text(), QStringLiteral("tajne1"));
  EXPECT_EQ(d.Pass[0]->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.Range[0]->text(), QStringLiteral("*"));
  EXPECT_TRUE(d.Voice[0]->isChecked());
  EXPECT_TRUE(d.CheckBox8->isChecked());
  EXPECT_TRUE(d.Edit29->isEnabled());
  EXPECT_EQ(d.Edit29->text(), QStringLiteral("5001"));
  SaveScreenshot(&d, "TInter", "entries");

  // Typing: letters, digits and "_" only; "-" and blanks are swallowed.
  d.User[19]->clear();
  QTest::keyClicks(d.User[19], QStringLiteral("ab-c d_E9"));
  EXPECT_EQ(d.User[19]->text(), QStringLiteral("abcd_E9"));
  QTest::keyClicks(d.Pass[19], QStringLiteral("x-y z"));
  EXPECT_EQ(d.Pass[19]->text(), QStringLiteral("xyz"));
  QTest::keyClick(d.Pass[19], Qt::Key_Backspace);
  EXPECT_EQ(d.Pass[19]->text(), QStringLiteral("xy"));
  // A double click shows the password, another hides it.
  QTest::mouseDClick(d.Pass[19], Qt::LeftButton);
  EXPECT_EQ(d.Pass[19]->echoMode(), QLineEdit::Normal);
  QTest::mouseDClick(d.Pass[19], Qt::LeftButton);
  EXPECT_EQ(d.Pass[19]->echoMode(), QLineEdit::Password);
  d.Range[19]->setText(QStringLiteral("[100..105],200"));
  // An entry without a name passes whatever it holds.
  d.Pass[30]->setText(QStringLiteral("bezimienny"));
  d.Range[30]->setText(QStringLiteral("7"));
  d.Edit29->setText(QStringLiteral("6002"));

  d.BitBtn1->click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(GetNetUserName(20), "abcd_E9");
  EXPECT_EQ(GetNetUserPassword(20), "xy");
  EXPECT_EQ(GetNetUserRange(20), "[100..105],200");
  EXPECT_EQ(GetNetUserName(31), "");
  EXPECT_EQ(GetNetUserPassword(31), "bezimienny");
  EXPECT_EQ(GetNetServerPort(), 6002);
  // And the file holds the same block.
  const std::vector<char> inMemory = Block();
  ASSERT_TRUE(LoadNetUsersFile(File()));
  EXPECT_EQ(Block(), inMemory);
}

TEST_F(InterTest, TheFirstFailingEntryIsReportedAndNothingIsStored) {
  TInter d;
  d.show();
  d.User[19]->setText(QStringLiteral("dwudziesty"));  // entry 20: no password
  d.Range[19]->setText(QStringLiteral("*"));
  d.User[4]->setText(QStringLiteral("piaty"));  // entry 5: no range
  d.Pass[4]->setText(QStringLiteral("haslo"));
  const std::vector<char> before = Block();
  d.BitBtn1->click();
  auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Musisz podać zakres rejestracji dla klienta."));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Błąd"));
  EXPECT_EQ(shown[0].flags, 16u);
  EXPECT_EQ(shown[0].timeoutMs, 30000u);
  EXPECT_EQ(d.focusWidget(), d.Range[4]);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(Block(), before);

  boxes.Clear();
  d.Range[4]->setText(QStringLiteral("1,2"));
  d.BitBtn1->click();
  shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Musisz podać hasło dostępu dla klienta."));
  EXPECT_EQ(d.focusWidget(), d.Pass[19]);
  EXPECT_EQ(d.PageControl1->currentIndex(), 1);
  EXPECT_EQ(Block(), before);
}

TEST_F(InterTest, APortOutsideItsRangeGetsTheRangeBox) {
  struct Case {
    bool server;
    const char* text;
    bool refused;
    std::uint16_t stored;
  };
  const Case cases[] = {
      {true, "0", true, 0},      {true, "70000", true, 0}, {true, "65535", false, 65535},
      {false, "0", false, 0},    {false, "abc", false, 0}, {true, "12x", false, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    boxes.Clear();
    SetNetServerPort(5001);
    TInter d;
    d.show();
    d.CheckBox8->setChecked(c.server);
    d.CheckBox8Click();
    d.Edit29->setText(QString::fromLatin1(c.text));
    d.User[0]->setText(QStringLiteral("zmieniony"));
    d.BitBtn1->click();
    if (c.refused) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Wartość spoza zakresu od 1 do 65535."));
      EXPECT_EQ(d.focusWidget(), d.Edit29);
      EXPECT_EQ(GetNetServerPort(), 5001);
      EXPECT_EQ(GetNetUserName(1), "biuro");
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(GetNetServerPort(), c.stored);
      EXPECT_EQ(GetNetServerEnabled(), c.server ? 1 : 0);
      EXPECT_EQ(GetNetUserName(1), "zmieniony");
    }
  }
}

TEST_F(InterTest, CancelReloadsTheFile) {
  // The block in memory holds newer values than the file.
  SetNetUserName(2, "niezapisany");
  SetNetServerPort(7000);
  TInter d;
  d.show();
  EXPECT_EQ(d.User[1]->text(), QStringLiteral("niezapisany"));
  d.User[0]->setText(QStringLiteral("zmiana"));
  d.CheckBox8->click();
  EXPECT_FALSE(d.Edit29->isEnabled());
  SaveScreenshot(&d, "TInter", "server-off");
  d.BitBtn2->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(GetNetUserName(1), "biuro");
  EXPECT_EQ(GetNetUserName(2), "");
  EXPECT_EQ(GetNetServerPort(), 5001);
  EXPECT_EQ(GetNetServerEnabled(), 1);
}

}  // namespace
}  // namespace orv
