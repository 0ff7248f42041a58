// The channel program editor on real program files in a scratch programs folder: load, save in
// Windows-1250 with CR LF, a save that cannot be written, the syntax test of the saved program,
// the search, copy and paste, and the leave check of the view buttons.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <filesystem>

#include "core/URecordingSettings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QtTestKit.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/SysSetFixture.h"

namespace orv {
namespace {

class SysSetProgramTest : public SysSetFixture {
 protected:
  void SetUp() override {
    SysSetFixture::SetUp();
    SetProgramsDir(programs.path());
    Show();
    form->PageControl1->setCurrentIndex(0);
    for (const char* op : {"ReadChannelProgram", "WriteChannelProgram", "CheckChannelProgram"}) ops.PassThrough(op);
  }
  // Opens channel c's program from its row's program button.
  void Open(int c) {
    form->ScrollBar1->setValue(std::min(c - 1, 240));
    form->ProgramButton[static_cast<std::size_t>(c - 1 - form->ScrollBar1->value())]->click();
  }
  std::string File(const char* name) { return test::ReadText(programs / name); }
  QTextCursor Cursor() { return form->Memo1->textCursor(); }
  void Type(const QString& text) {
    form->Memo1->setFocus();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(form->Memo1, Qt::Key_Return);
      QTest::keyClicks(form->Memo1, lines[i]);
    }
  }

  test::TempDir programs;
};

TEST_F(SysSetProgramTest, AChannelWithoutAProgramOpensAnEmptyEditor) {
  form->ScrollBar1->setValue(32);
  form->ProgramButton[2]->click();  // row 3: channel 35
  EXPECT_TRUE(form->Panel1->isVisible());
  EXPECT_TRUE(form->Memo1->isVisible());
  EXPECT_FALSE(form->Kopiuj->isVisible());
  EXPECT_EQ(form->ComboBox1->currentText(), QString::fromUtf8("Kanał 035"));
  EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
  EXPECT_FALSE(form->BitBtn3->isEnabled());
  EXPECT_FALSE(form->BitBtn12->isEnabled());
  EXPECT_FALSE(form->Label83->isVisible());
  EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), QColor(255, 255, 225));
  EXPECT_EQ(ops.Calls(), std::vector<std::string>{"ReadChannelProgram(35)"});
}

TEST_F(SysSetProgramTest, LoadEditAndSaveInTheFilesCodePage) {
  test::WriteText(programs / "Prg07.K6Z", "hook_on\r\n// za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\r\n");
  Open(7);
  EXPECT_EQ(form->Memo1->toPlainText(), QString::fromUtf8("hook_on\n// zażółć gęślą jaźń\n"));
  EXPECT_FALSE(form->BitBtn3->isEnabled());
  Type(QStringLiteral("x"));
  EXPECT_TRUE(form->BitBtn3->isEnabled());
  form->Memo1->setPlainText(QString::fromUtf8("hook_off\n// źdźbło\nhook_on"));
  form->BitBtn3->click();
  EXPECT_FALSE(form->BitBtn3->isEnabled());
  EXPECT_EQ(File("Prg07.K6Z"), "hook_off\r\n// \x9f" "d\x9f" "b\xb3o\r\nhook_on");

  // An empty program leaves an empty file.
  form->Memo1->selectAll();
  QTest::keyClick(form->Memo1, Qt::Key_Delete);
  EXPECT_TRUE(form->BitBtn3->isEnabled());
  form->BitBtn3->click();
  EXPECT_TRUE(std::filesystem::exists(programs / "Prg07.K6Z"));
  EXPECT_EQ(File("Prg07.K6Z"), "");
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SysSetProgramTest, AProgramThatCannotBeWrittenSaysSoAndStaysUnsaved) {
  test::WriteText(programs / "Prg04.K6Z", "hook_on");
  Open(4);
  Type(QStringLiteral("x"));
  // The file beside the program cannot be made: a folder of that name stands there.
  std::filesystem::create_directory(programs / "Prg04.K6Z.new");
  form->BitBtn3->click();
  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Błąd zapisu pliku."));
  EXPECT_EQ(shown[0].caption, QString::fromUtf8("Błąd"));
  EXPECT_EQ(shown[0].flags, kMbIconError);
  EXPECT_TRUE(form->BitBtn3->isEnabled());
  EXPECT_EQ(File("Prg04.K6Z"), "hook_on");
}

TEST_F(SysSetProgramTest, TheSyntaxTestChecksTheSavedProgramAndSelectsTheFirstOccurrence) {
  int beeps = 0;
  SetErrorBeepHook([&] { ++beeps; });
  test::WriteText(programs / "Prg05.K6Z", "hook_on\r\n");
  Open(5);
  // A wrong line typed but not saved is not found.
  Type(QStringLiteral("foo_bar\n"));
  form->BitBtn4->click();
  auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Nie znaleziono błędów składni programu."));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(shown[0].flags, kMbIconInformation);
  EXPECT_EQ(shown[0].timeoutMs, 30000u);
  EXPECT_EQ(beeps, 0);

  // Saved, the wrong line is found; its text also stands earlier, in a comment.
  boxes.Clear();
  form->Memo1->setPlainText(QStringLiteral("// foo_bar here\nhook_on\nfoo_bar\nhook_off"));
  form->BitBtn3->click();
  form->BitBtn4->click();
  shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, QString::fromUtf8("Błąd składni rozkazu W8"));
  EXPECT_EQ(shown[0].flags, kMbIconError);
  EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Nierozpoznany rozkaz !!!")));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(Cursor().selectionStart(), 3);
  EXPECT_EQ(Cursor().selectedText(), QStringLiteral("foo_bar"));
  SetErrorBeepHook({});
}

TEST_F(SysSetProgramTest, SearchSelectsTheFirstThenTheSecondThenNothingChanges) {
  test::WriteText(programs / "Prg09.K6Z", "hook_on\r\nwait(5)\r\nhook_on\r\nhook_off\r\n");
  Open(9);
  form->Edit1->setText(QStringLiteral("hook_on"));
  form->BitBtn5->click();
  EXPECT_EQ(Cursor().selectionStart(), 0);
  EXPECT_EQ(Cursor().selectedText(), QStringLiteral("hook_on"));
  form->BitBtn5->click();
  EXPECT_EQ(Cursor().selectionStart(), 16);
  form->BitBtn5->click();  // no third: no wrap, no message
  EXPECT_EQ(Cursor().selectionStart(), 16);
  EXPECT_EQ(Cursor().selectionEnd(), 23);
  EXPECT_TRUE(boxes.Shown().empty());
  // Entering the search box drops the selection's length, so the next search starts at it.
  form->Edit1->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(Cursor().selectionStart(), 16);
  EXPECT_FALSE(Cursor().hasSelection());
  form->BitBtn5->click();
  EXPECT_EQ(Cursor().selectionStart(), 16);
  // An empty memo: nothing.
  form->Memo1->clear();
  form->BitBtn5->click();
  EXPECT_FALSE(Cursor().hasSelection());
}

TEST_F(SysSetProgramTest, CopyFromOneChannelAndPasteIntoAnother) {
  test::WriteText(programs / "Prg05.K6Z", "hook_on\r\nhook_off\r\n");
  Open(5);
  form->BitBtn11->click();
  EXPECT_TRUE(form->BitBtn12->isEnabled());
  EXPECT_TRUE(form->Label83->isVisible());
  EXPECT_EQ(form->Label83->text(), QString::fromUtf8("Kanał 005"));
  EXPECT_FALSE(Cursor().hasSelection());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hook_on\nhook_off\n"));

  test::WriteText(programs / "Prg06.K6Z", "wait(1)\r\n");
  Open(6);
  EXPECT_FALSE(form->BitBtn3->isEnabled());
  form->BitBtn12->click();
  EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("hook_on\nhook_off\n"));
  EXPECT_TRUE(form->BitBtn3->isEnabled());
  EXPECT_FALSE(Cursor().hasSelection());
  SaveScreenshot(form.get(), "TSysSet", "program");
  form->BitBtn3->click();
  EXPECT_EQ(File("Prg06.K6Z"), "hook_on\r\nhook_off\r\n");
}

TEST_F(SysSetProgramTest, AViewButtonAsksToSaveAChangedProgram) {
  test::WriteText(programs / "Prg02.K6Z", "hook_on");
  Open(2);
  Type(QStringLiteral("x"));
  boxes.Answer(kIdNo);
  form->BitBtn8->click();  // "Linie analogowe"
  auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, QString::fromUtf8("Czy zapisać program ?"));
  EXPECT_EQ(shown[0].caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(shown[0].flags, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(shown[0].timeoutMs, 0u);
  EXPECT_FALSE(form->Panel1->isVisible());
  EXPECT_FALSE(form->Memo1->isVisible());
  EXPECT_EQ(form->ViewMode(), 2);
  EXPECT_EQ(File("Prg02.K6Z"), "hook_on");

  // Yes saves.
  boxes.Clear();
  Open(2);
  form->Memo1->setPlainText(QStringLiteral("hook_off"));
  form->Memo1->document()->setModified(true);
  form->Memo1Change();
  boxes.Answer(kIdYes);
  form->BitBtn6->click();
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(File("Prg02.K6Z"), "hook_off");

  // Nothing changed: no question.
  boxes.Clear();
  Open(2);
  form->BitBtn9->click();
  EXPECT_TRUE(boxes.Shown().empty());

  // The channel list's focus runs the same check before another channel is chosen.
  Open(2);
  Type(QStringLiteral("y"));
  boxes.Answer(kIdYes);
  form->ComboBox1->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(File("Prg02.K6Z"), "yhook_off");
  EXPECT_FALSE(form->BitBtn3->isEnabled());
}

TEST_F(SysSetProgramTest, TheDebugSwitch) {
  Open(1);
  form->CheckBox11->click();
  form->CheckBox11->click();
  EXPECT_EQ(ops.CallsOf("SetW8DebugChannel"),
            (std::vector<std::string>{"SetW8DebugChannel(1)", "SetW8DebugChannel(0)"}));
}

}  // namespace
}  // namespace orv
