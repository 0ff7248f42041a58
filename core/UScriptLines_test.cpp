#include "core/UScriptLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

class ScriptLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint16_t ch = 1; ch <= 256; ++ch) FreeScriptLines(ch);
  }
  void TearDown() override { SetUp(); }
  test::TempDir dir_;
};

TEST_F(ScriptLinesTest, ListLifecycle) {
  EXPECT_FALSE(HasScriptLines(12));
  ASSERT_TRUE(CreateScriptLines(12));
  EXPECT_TRUE(HasScriptLines(12));
  EXPECT_EQ(GetScriptLineCount(12), 0u);
  // A program file that is missing leaves the new list empty.
  EXPECT_FALSE(LoadScriptLines(12, dir_ / "Prg12.K6Z"));
  EXPECT_EQ(GetScriptLineCount(12), 0u);
  FreeScriptLines(12);
  EXPECT_FALSE(HasScriptLines(12));
  FreeScriptLines(12);  // an empty entry: nothing happens
  EXPECT_FALSE(HasScriptLines(13));
}

TEST_F(ScriptLinesTest, LoadSplitsLinesAndConvertsText) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
      {"LF and a last line without end", "a\nb\nc", {"a", "b", "c"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"empty lines kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"empty file", "", {}},
      {"Windows-1250", "if dtmf=\"\xA3\xF3\x64\xBF\" then\r\n", {"if dtmf=\"Łódż\" then"}},
  };
  ASSERT_TRUE(CreateScriptLines(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ / "Prg01.K6Z";
    test::WriteText(path, c.file);
    ASSERT_TRUE(LoadScriptLines(1, path));
    ASSERT_EQ(GetScriptLineCount(1), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(GetScriptLine(1, i), c.lines[i]);
  }
}

TEST_F(ScriptLinesTest, UnreadableFileLeavesListAsItWas) {
  ASSERT_TRUE(CreateScriptLines(2));
  test::WriteText(dir_ / "p", "one\r\ntwo\r\n");
  ASSERT_TRUE(LoadScriptLines(2, dir_ / "p"));
  EXPECT_FALSE(LoadScriptLines(2, dir_ / "missing"));
  EXPECT_FALSE(LoadScriptLines(2, dir_.path()));  // a folder
  EXPECT_EQ(GetScriptLineCount(2), 2u);
  // A channel without a list gets none from a load.
  EXPECT_FALSE(LoadScriptLines(3, dir_ / "p"));
  EXPECT_FALSE(HasScriptLines(3));
}

TEST_F(ScriptLinesTest, EditingLines) {
  ASSERT_TRUE(CreateScriptLines(256));
  test::WriteText(dir_ / "p", "zero\r\none\r\ntwo\r\n");
  ASSERT_TRUE(LoadScriptLines(256, dir_ / "p"));
  ASSERT_TRUE(DeleteScriptLine(256, 0));
  ASSERT_EQ(GetScriptLineCount(256), 2u);
  EXPECT_EQ(GetScriptLine(256, 0), "one");
  EXPECT_EQ(GetScriptLine(256, 1), "two");
  ASSERT_TRUE(SetScriptLine(256, 1, "goto :start"));
  EXPECT_EQ(GetScriptLine(256, 1), "goto :start");
  // Creating again replaces the list.
  ASSERT_TRUE(CreateScriptLines(256));
  EXPECT_EQ(GetScriptLineCount(256), 0u);
}

TEST_F(ScriptLinesTest, MissingListAndOutOfRangeLines) {
  struct Case {
    const char* name;
    std::uint16_t channel;
    std::size_t line;
  };
  ASSERT_TRUE(CreateScriptLines(5));
  test::WriteText(dir_ / "p", "x\r\n");
  ASSERT_TRUE(LoadScriptLines(5, dir_ / "p"));
  const Case cases[] = {
      {"channel without a list", 6, 0},
      {"line past the end", 5, 1},
      {"huge line number", 5, static_cast<std::size_t>(-1)},
      {"channel 0", 0, 0},
      {"channel 257", 257, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetScriptLine(c.channel, c.line), "");
    EXPECT_FALSE(SetScriptLine(c.channel, c.line, "y"));
    EXPECT_FALSE(DeleteScriptLine(c.channel, c.line));
  }
  EXPECT_EQ(GetScriptLineCount(6), 0u);
  EXPECT_EQ(GetScriptLineCount(300), 0u);
  EXPECT_FALSE(CreateScriptLines(0));
  EXPECT_FALSE(HasScriptLines(257));
  EXPECT_EQ(GetScriptLine(5, 0), "x");
}

TEST_F(ScriptLinesTest, AHeldProgramStaysAsItWasTaken) {
  ASSERT_TRUE(ReplaceScriptLines(9, {"a", "b", "c"}));
  const TScriptLinesRef held = GetScriptLinesRef(9);
  ASSERT_TRUE(held);
  ASSERT_TRUE(SetScriptLine(9, 0, "x"));
  ASSERT_TRUE(DeleteScriptLine(9, 1));
  ASSERT_TRUE(ReplaceScriptLines(9, {"new"}));
  FreeScriptLines(9);
  EXPECT_EQ(*held, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(GetScriptLinesRef(9));
  EXPECT_FALSE(GetScriptLinesRef(0));
  EXPECT_FALSE(ReplaceScriptLines(257, {}));
  // The file reader on its own: what LoadScriptLines would put in place.
  test::WriteText(dir_ / "p", "one\rtwo\n");
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadScriptLinesFile(dir_ / "p", lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(ReadScriptLinesFile(dir_ / "missing", lines));
  EXPECT_TRUE(lines.empty());
}

TEST(ScriptLinesConcurrency, ReloadBetweenEngineSteps) {
  test::TempDir dir;
  test::WriteText(dir / "long", std::string("line\r\n") + "line\r\n" + "line\r\n" + "line\r\n");
  test::WriteText(dir / "short", "line\r\n");
  ASSERT_TRUE(CreateScriptLines(40));
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    while (!stop) {
      // A line number from the old list may lie beyond the new one: an empty line, no failure.
      const std::size_t n = GetScriptLineCount(40);
      for (std::size_t i = 0; i < n + 2; ++i) {
        const std::string l = GetScriptLine(40, i);
        ASSERT_TRUE(l.empty() || l == "line");
      }
    }
  });
  for (int i = 0; i < 300; ++i) {
    FreeScriptLines(40);
    ASSERT_TRUE(CreateScriptLines(40));
    ASSERT_TRUE(LoadScriptLines(40, dir / (i % 2 ? "long" : "short")));
  }
  stop = true;
  engine.join();
  FreeScriptLines(40);
}

}  // namespace
}  // namespace orv
