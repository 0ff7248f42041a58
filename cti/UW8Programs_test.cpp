/*
 * Runs a channel's program through real files: written, read back, checked line by line and loaded
 * into the engine. Every test gets a fresh world folder, so no program carries over between tests.
 * Writing and checking work on the file alone; the engine's own lines are looked at after a
 * reload.
 */
#include "cti/UW8Programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/UScriptLines.h"
#include "cti/UScriptProgram.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class W8ProgramsTest : public ::testing::Test {
 protected:
  test::ScriptWorld world_;
};

TEST_F(W8ProgramsTest, ReadAndWriteKeepTheBytes) {
  EXPECT_EQ(ReadChannelProgram(7), "");  // missing
  // Two bytes above 0x7F and a last line without a line break show that nothing is converted or
  // added.
  const std::string text = "hook_on\r\n// \xb9\xea\r\nhook_off";
  ASSERT_TRUE(WriteChannelProgram(7, text));
  EXPECT_EQ(test::ReadText(world_ / "Prg07.K6Z"), text);
  EXPECT_EQ(ReadChannelProgram(7), text);
  EXPECT_TRUE(std::filesystem::exists(world_ / "Change.set"));

  // An empty text empties the file; nothing is left beside it.
  ASSERT_TRUE(WriteChannelProgram(7, ""));
  EXPECT_TRUE(std::filesystem::exists(world_ / "Prg07.K6Z"));
  EXPECT_EQ(ReadChannelProgram(7), "");
  EXPECT_FALSE(std::filesystem::exists(world_ / "Prg07.K6Z.new"));

  // A file written in another letter case is the one replaced.
  test::WriteText(world_ / "prg130.k6z", "old");
  ASSERT_TRUE(WriteChannelProgram(130, "new"));
  EXPECT_EQ(test::ReadText(world_ / "prg130.k6z"), "new");
  EXPECT_FALSE(std::filesystem::exists(world_ / "Prg130.K6Z"));

  // The nearest numbers outside the range 1-256.
  for (std::uint16_t bad : {0, 257}) {
    EXPECT_FALSE(WriteChannelProgram(bad, "x"));
    EXPECT_EQ(ReadChannelProgram(bad), "");
  }
}

TEST_F(W8ProgramsTest, AFailedWriteKeepsTheOldProgram) {
  ASSERT_TRUE(WriteChannelProgram(4, "hook_on"));
  // The file beside the program cannot be made: a folder of that name stands there.
  std::filesystem::create_directory(world_ / "Prg04.K6Z.new");
  // The unlink cannot remove a folder, so the exclusive open fails before the rename and the
  // program is never touched.
  EXPECT_FALSE(WriteChannelProgram(4, "hook_off"));
  EXPECT_EQ(ReadChannelProgram(4), "hook_on");
}

TEST_F(W8ProgramsTest, CheckStopsAtTheFirstWrongLine) {
  ASSERT_TRUE(WriteChannelProgram(5, "hook_on\r\nlabel=a\r\nfoo_bar\r\nbar_foo\r\n"));
  const TProgramCheck bad = CheckChannelProgram(5);
  EXPECT_EQ(bad.Result, CheckResult::Fail);
  EXPECT_EQ(bad.Line, "foo_bar");
  // Lines count from 0, so the third line is 2; bar_foo is wrong too but is not reached.
  EXPECT_EQ(bad.Message, UnknownStatementMessage(5, 2, "foo_bar"));

  ASSERT_TRUE(WriteChannelProgram(5, "hook_on\nhook_off"));
  const TProgramCheck good = CheckChannelProgram(5);
  EXPECT_EQ(good.Result, CheckResult::Pass);
  EXPECT_EQ(good.Line, "");
  EXPECT_EQ(good.Message, "");
}

TEST_F(W8ProgramsTest, ReloadPutsTheFileInTheEngine) {
  ASSERT_TRUE(WriteChannelProgram(9, "Hook_On\r\n"));
  ReloadChannelProgram(9);
  EXPECT_EQ(GetScriptLineCount(9), 1u);
  // The loaded line is in lower case, and the closing CR LF adds no empty second line.
  EXPECT_EQ(GetScriptLine(9, 0), "hook_on");
}

}  // namespace
}  // namespace orv
