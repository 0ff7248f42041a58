/*
 * Runs the real dialog against a simulated key reader and checks what the caller gets for a key, a
 * typed login and a time-out. The fixture shortens the pauses and clears the remembered key id,
 * because that id outlives a single dialog and would change how many polls the next test needs.
 * Most tests show the dialog and let the event loop run its timers; the query and installer key
 * tests call the reader functions directly.
 */
#include "ui/UAutoryzacja.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "core/UKeyReader.h"
#include "core/UTypy.h"
#include "platform/DeviceIo.h"
#include "tests/peers/KeyReaderSim.h"
#include "tests/support/QtTestKit.h"

namespace orv {
namespace {

constexpr char kKey[] = "0123456789ABCDEF";

// Shows the dialog modelessly (the callers use exec(); the behaviour is the same) with short
// pauses, and waits until it closes or the limit passes.
class AutoDialogTest : public ::testing::Test {
 protected:
  // The last id seen is shared by the whole test program. Left over from another test, it would
  // make the same key count as confirmed on the first query.
  void SetUp() override {
    ResetLastKeyIdSeen();
    dlg.KeyReadPauseMs = 20;
    dlg.TimeoutPauseMs = 20;
    dlg.QueryPauseMs = 1;
  }
  // The result of the wait is not checked here; a dialog that stays open shows up in the
  // expectations that follow.
  void ShowAndWait(int limitMs = 5000) {
    dlg.show();
    WaitUntil([&] { return !dlg.isVisible(); }, limitMs);
  }
  // Declared before the dialog, so it is destroyed after it and the dialog can still reach the
  // reader while it closes.
  sim::KeyReaderSim reader;
  TAuto dlg;
};

TEST_F(AutoDialogTest, AKeyIsAcceptedOnTheSecondPoll) {
  // The key lies on the reader from the start, so the first two polls are enough.
  reader.SetKey(kKey);
  dlg.AutoLabel = QStringLiteral("Klucz dostępu");
  ShowAndWait();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.AutoResult, TAuto::kKeyRead);
  EXPECT_EQ(GetReaderKeyId(), kKey);
  EXPECT_EQ(reader.Requests(4), 2);  // the first query only sees the key, the second confirms it
  EXPECT_EQ(dlg.StaticText1->text(), QStringLiteral("Klucz odczytany !"));
  EXPECT_EQ(dlg.Label4->text(), QStringLiteral("Klucz dostępu"));
  EXPECT_GE(reader.Requests(2), 1);  // the reader is told the dialog closed
}

TEST_F(AutoDialogTest, KeyQueryResults) {
  // first and second are the codes expected from two queries in a row. Only a real key changes
  // between them, from new to confirmed.
  struct Case {
    const char* name;
    std::optional<std::string> key;
    bool failing;
    int first, second;
  } cases[] = {
      {"a key: new, then confirmed", std::string(kKey), false, kKeyNew, kKeyConfirmed},
      {"no key on the reader", std::nullopt, false, kKeyAllOnes, kKeyAllOnes},
      {"all zeros", std::string("0000000000000000"), false, kKeyAllZeros, kKeyAllZeros},
      {"a failing reader", std::string(kKey), true, kKeyReaderError, kKeyReaderError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, since two of them use the same key and the result of one must not
    // depend on the order of the rows.
    ResetLastKeyIdSeen();
    reader.SetKey(c.key);
    reader.SetFailing(c.failing);
    EXPECT_EQ(dlg.ReaderTest(), c.first);
    EXPECT_EQ(dlg.ReaderTest(), c.second);
  }
  reader.SetFailing(false);
  // The last id seen survives a removal: the same key touched again counts at once.
  reader.SetKey(kKey);
  // From a cleared memory the sequence is: key, new; removed, all ones; same key, confirmed. Had
  // the removal overwritten the remembered id, the last step would give new again.
  ResetLastKeyIdSeen();
  EXPECT_EQ(dlg.ReaderTest(), kKeyNew);
  reader.SetKey(std::nullopt);
  EXPECT_EQ(dlg.ReaderTest(), kKeyAllOnes);
  reader.SetKey(kKey);
  EXPECT_EQ(dlg.ReaderTest(), kKeyConfirmed);
  EXPECT_EQ(GetReaderKeyId(), kKey);
}

TEST_F(AutoDialogTest, WithoutReaderOrKeyItTimesOutAndASecondShowingDoesTheSame) {
  RegisterDevice(kKeyReaderDevice, nullptr);  // no reader at all
  // The dialog starts this timer without an argument, so an interval set beforehand stays in force
  // for both rounds.
  dlg.Timer2->setInterval(200);
  // The second round uses the same object and fails if anything from the first, such as the
  // closing state or a stopped timer, is carried over.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ShowAndWait();
    EXPECT_EQ(dlg.AutoResult, TAuto::kTimedOut);
    EXPECT_EQ(GetReaderKeyId(), kNoKeyId);
    EXPECT_EQ(dlg.StaticText1->text(), QStringLiteral("Przekroczony czas autoryzacji !"));
  }
}

TEST_F(AutoDialogTest, AFailingReaderIsReportedAndTypedLoginStillWorks) {
  reader.SetFailing(true);
  dlg.AutoMode = true;
  dlg.show();
  // The message appears only after the first poll has failed, so the test waits for it before
  // typing.
  EXPECT_TRUE(WaitUntil([&] {
    return dlg.StaticText1->text() == QStringLiteral("Brak dostępu do czytnika ! Podaj hasło.");
  }));
  QTest::keyClicks(dlg.Edit1, QStringLiteral("operator"));
  QTest::keyClicks(dlg.Edit2, QStringLiteral("tajne"));
  // The click is delivered directly and typed login closes without a pause, so the results can be
  // checked at once.
  QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.AutoResult, TAuto::kTyped);
  EXPECT_EQ(dlg.UserResult, QStringLiteral("operator"));
  EXPECT_EQ(dlg.PassResult, QStringLiteral("tajne"));
}

TEST_F(AutoDialogTest, OkDoesNothingWhenTypedLoginIsNotAllowed) {
  reader.SetKey(std::nullopt);
  // Long enough for the click below to happen while the dialog is still open, short enough to end
  // the test soon.
  dlg.Timer2->setInterval(300);
  dlg.show();
  EXPECT_FALSE(dlg.Edit1->isEnabled());
  QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  // The dialog is already visible, so show() changes nothing and the running time-out is simply
  // awaited.
  ShowAndWait();
  EXPECT_EQ(dlg.AutoResult, TAuto::kTimedOut);
}

// Every status line the dialog can show fits it whole, at the desktop's font and one a quarter
// larger, and so do the other texts.
TEST_F(AutoDialogTest, EveryTextFitsAtTheDefaultFontAndALargerOne) {
  // Written out again because the dialog's own texts are private to its source file. A changed or
  // added status text has to be entered here as well.
  const char* const statuses[] = {
      "Przytknij klucz do czytnika.", "Przytknij klucz do czytnika lub podaj hasło.", "Klucz odczytany !",
      "Brak dostępu do czytnika !",   "Brak dostępu do czytnika ! Podaj hasło.",      "Przekroczony czas autoryzacji !"};
  const QFont normal = QApplication::font();
  for (const double scale : {1.0, 1.25}) {
    SCOPED_TRACE(scale);
    QFont font = normal;
    font.setPointSizeF(normal.pointSizeF() * scale);
    // The font has to change before the dialog is built, since the constructor measures the texts
    // and fixes the size.
    QApplication::setFont(font);
    {
      // A new dialog for each scale; the inner block destroys it before the font changes again.
      TAuto d;
      d.AutoLabel = QStringLiteral("Wczytaj nowy klucz");
      d.show();
      EXPECT_GE(d.width(), 229);
      EXPECT_GE(d.height(), 156);
      for (const char* status : statuses) {
        d.StaticText1->setText(QString::fromUtf8(status));
        // Looks at all labels, not only the status line. contentsRect leaves out the frame, so the
        // text has to fit inside it.
        for (const QLabel* label : d.findChildren<QLabel*>())
          EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
              << label->text().toStdString();
      }
      d.close();
    }
  }
  // The font belongs to the whole application and would otherwise affect the tests that follow.
  // The expectations above do not abort, so this line is reached after a failure too.
  QApplication::setFont(normal);
}

TEST_F(AutoDialogTest, InstallerKeysComeFromACheckedReaderMemory) {
  // Four different ids, so that a swapped order would be noticed.
  const std::array<std::string, 4> ids = {"1111111111111111", "2222222222222222",
                                          "3333333333333333", "4444444444444444"};
  struct Case {
    const char* name;
    bool checkOk, markerOk, expectIds;
  } cases[] = {
      {"intact", true, true, true},
      {"check value broken", false, true, false},
      {"marker missing", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reader.SetMemory(ids, c.checkOk, c.markerOk);
    // With a wrong check value or marker all four ids must be empty, not just some. The dialog
    // relies on this: it looks only at the first.
    EXPECT_EQ(ReadInstallerKeyIds(), (c.expectIds ? ids : std::array<std::string, 4>{}));
  }
}

}  // namespace
}  // namespace orv
