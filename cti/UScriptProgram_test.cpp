#include "cti/UScriptProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/UScriptLines.h"
#include "core/USystemStatus.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Lines = std::vector<std::string>;

class ScriptProgramTest : public ::testing::Test {
 protected:
  void WriteProgram(std::uint16_t ch, const std::string& text) {
    test::WriteText(world_ / ChannelProgramFileName(ch), text);
  }
  static Lines Loaded(std::uint16_t ch) {
    const TScriptLinesRef ref = GetScriptLinesRef(ch);
    return ref ? *ref : Lines{};
  }
  test::ScriptWorld world_;
};

TEST_F(ScriptProgramTest, FileNames) {
  EXPECT_EQ(ChannelProgramFileName(7), "Prg07.K6Z");
  EXPECT_EQ(ChannelProgramFileName(42), "Prg42.K6Z");
  EXPECT_EQ(ChannelProgramFileName(130), "Prg130.K6Z");
  EXPECT_EQ(ChannelProgramPath(7), world_.Folder() + "Prg07.K6Z");
  test::WriteText(world_ / "prg08.k6z", "hook_on\r\n");
  EXPECT_EQ(ChannelProgramPath(8), world_.Folder() + "prg08.k6z");
}

TEST_F(ScriptProgramTest, NormalisesLines) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;  // nullptr: the line is dropped
  };
  const Case cases[] = {
      {"lowered, blanks gone", "  GoTo = Start", "goto=start"},
      {"tabs are blanks", "\tvar1 =\t2", "var1=2"},
      {"quoted part keeps case and blanks", "IF(STR1='Ab c')GOTO=Next", "IF(STR1='Ab c')GOTO=Next"},
      {"only the first quoted part", "x='a b' + 'c d'", "x='a b'+'cd'"},
      {"no closing quote", "str1 = 'a b", "str1='ab"},
      {"sql_query cut, rest as written", "if(var1=1) sql_query: SELECT 1", "sql_query: SELECT 1"},
      {"sql_quwery in any case", "SQL_QUWERY:Update T", "sql_quwery:Update T"},
      {"sql_query comment rest dropped", "sql_query:// note", nullptr},
      {"send_event blanks up to (", "send_event ( 'a b' , 1 )", "send_event( 'a b' , 1 )"},
      {"send_event without (", "x Send_Event a b", "send_eventab"},
      {"a later // is no comment", "goto=a // b", "goto=a//b"},
      {"comment", "// test", nullptr},
      {"indented comment", "   // test", nullptr},
      {"commented statement", "// sql_query: select 1", nullptr},
      {"commented quoted line", "// it's", nullptr},
      {"empty", "", nullptr},
      {"blanks only", " \t ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.in;
    const bool kept = NormaliseScriptLine(line);
    EXPECT_EQ(kept, c.out != nullptr);
    if (c.out) {
      EXPECT_EQ(line, c.out);
    }
  }
}

TEST_F(ScriptProgramTest, PreparesPrograms) {
  struct Case {
    const char* name;
    Lines file;
    Lines lines;
    std::array<std::int32_t, 12> handlers;
  };
  constexpr std::array<std::int32_t, 12> none = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  auto with = [&](std::initializer_list<std::pair<int, int>> set) {
    auto h = none;
    for (auto [i, v] : set) h[static_cast<std::size_t>(i)] = v;
    return h;
  };
  const Case cases[] = {
      {"example", {"  Label = Start", "if(var1 = 0) goto=Start", "// test", "hook_on"},
       {"if(var1=0)goto=^0", "hook_on"}, none},
      {"comments only", {"// a", "", "   ", "//b"}, {}, none},
      {"gosub and break resolve", {"label=a", "gosub=a", "break=a", "goto=b"},
       {"gosub=^0", "break=^0", "goto=b"}, none},
      {"computed jump keeps labels and handlers",
       {"label=a", "goto=a", "on_tapi_err", "goto=str1"},
       {"label=a", "goto=^0", "on_tapi_err", "goto=str1"}, with({{0, 2}})},
      {"a label beginning with str counts as computed", {"label=stroke", "goto=stroke"},
       {"label=stroke", "goto=^0"}, none},
      {"duplicate labels: the first", {"label=x", "hook_on", "label=x", "goto=x"},
       {"hook_on", "goto=^0"}, none},
      {"last-line label and handler", {"hook_on", "label=end", "on_sql_err"}, {"hook_on"},
       with({{2, 1}})},
      {"handlers", {"on_crm_logout", "hook_on", "on_grp_deluse", "hook_off", "on_error", "restore"},
       {"hook_on", "hook_off", "on_error", "restore"}, with({{5, 0}, {11, 1}})},
      {"unknown target left as written", {"goto=nowhere", "goto=str3x"}, {"goto=nowhere", "goto=str3x"},
       none},
      {"quoted line keeps its case", {"label=next", "IF(STR1='Ab c')GOTO=Next"},
       {"IF(STR1='Ab c')GOTO=Next"}, none},
      {"a//b resolves only to that label", {"label=a//b", "goto=a // b"}, {"goto=^0"}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPreparedProgram p = PrepareProgram(c.file);
    EXPECT_EQ(p.Lines, c.lines);
    EXPECT_EQ(p.Handlers, c.handlers);
  }
}

TEST_F(ScriptProgramTest, LoadSetsTheProgramRunning) {
  WriteProgram(3, "  Label = Start\r\nif(var1 = 0) goto=Start\r\n// test\r\nhook_on\r\n");
  SetScriptProgramCounter(3, 5);
  SetScriptError(3, 1);
  LoadChannelProgram(3);
  EXPECT_EQ(Loaded(3), (Lines{"if(var1=0)goto=^0", "hook_on"}));
  EXPECT_EQ(GetScriptLineCount(3), 2u);
  EXPECT_EQ(GetScriptRunning(3), 1);
  EXPECT_EQ(GetScriptProgramCounter(3), 0);
  EXPECT_EQ(GetScriptError(3), 0);
}

TEST_F(ScriptProgramTest, ChannelsWithoutAProgram) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    const char* file;  // nullptr: no file
    bool list;
  };
  const Case cases[] = {
      {"switched off", 0, "hook_on\r\n", false},
      {"disabled", 8, "hook_on\r\n", false},
      {"missing file", 1, nullptr, true},
      {"empty file", 1, "", true},
      {"comments only", 1, "// a\r\n\r\n  // b\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(world_ / ChannelProgramFileName(9));
    if (c.file) WriteProgram(9, c.file);
    SetChannelControlMode(9, c.mode);
    SetScriptRunning(9, 1);
    LoadChannelProgram(9);
    EXPECT_EQ(HasScriptLines(9), c.list);
    EXPECT_EQ(GetScriptLineCount(9), 0u);
    EXPECT_EQ(GetScriptRunning(9), 0);
  }
  LoadChannelProgram(0);
  LoadChannelProgram(257);  // ignored
}

TEST_F(ScriptProgramTest, ReloadResetsOnlyWhatTheLoadResets) {
  const std::uint16_t ch = 256;
  world_.Clock().SetTick(1000);
  WriteProgram(ch, "on_tapi_res\r\nhook_on\r\n");
  LoadChannelProgram(ch);
  // State a running program leaves behind.
  SetScriptVar(ch, 1, 77);
  SetScriptStr(ch, 2, "kept");
  SetScriptTimer(ch, 1, 123);
  SetScriptResult(ch, 5);
  SetScriptGlobalVar(10, 9);
  SetScriptCallNote(ch, "note");
  SetCtiConType(ch, 1);
  for (std::uint8_t h = 0; h < 32; ++h) SetScriptHandlerLine(ch, h, 3);
  for (std::uint8_t i = 0; i < 16; ++i) SetScriptReturnAddress(ch, i, 4);
  SetScriptStackDepth(ch, 2);
  SetScriptResumeLine(ch, 6);
  SetScriptDebugPause(ch, 1);
  SetScriptFindFlag(ch, 1);
  SetScriptDialNumber(ch, "123");
  SetScriptEmailHost(ch, "smtp");
  SetScriptEmailPort(ch, 25);
  SetScriptInfo(ch, "info");
  SetScriptEvents(ch, 0x8);
  world_.Clock().SetTick(50000);

  LoadChannelProgram(ch);

  EXPECT_EQ(GetScriptVar(ch, 1), 77);
  EXPECT_EQ(GetScriptStr(ch, 2), "kept");
  EXPECT_EQ(GetScriptTimer(ch, 1), 123u);
  EXPECT_EQ(GetScriptResult(ch), 5);
  EXPECT_EQ(GetScriptGlobalVar(10), 9);
  EXPECT_EQ(GetScriptCallNote(ch), "note");
  EXPECT_EQ(GetCtiConType(ch), 1);
  EXPECT_EQ(GetScriptHandlerLine(ch, 3), 0);
  for (std::uint8_t h = 0; h < 32; ++h)
    if (h != 3) {
      EXPECT_EQ(GetScriptHandlerLine(ch, h), -1) << int(h);
    }
  for (std::uint8_t i = 0; i < 16; ++i) EXPECT_EQ(GetScriptReturnAddress(ch, i), 0);
  EXPECT_EQ(GetScriptStackDepth(ch), 0);
  EXPECT_EQ(GetScriptResumeLine(ch), 0);
  EXPECT_EQ(GetScriptDebugPause(ch), 0);
  for (std::uint8_t s = 1; s <= 5; ++s) EXPECT_EQ(GetScriptStopwatch(ch, s), 50000u);
  EXPECT_EQ(GetScriptFindFlag(ch), 0);
  EXPECT_EQ(GetScriptDialNumber(ch), "");
  EXPECT_EQ(GetScriptEmailHost(ch), "");
  EXPECT_EQ(GetScriptEmailPort(ch), 0);
  EXPECT_EQ(GetScriptInfo(ch), "");
  EXPECT_EQ(GetScriptEvents(ch), 0u);
  EXPECT_EQ(GetScriptRunning(ch), 1);
}

// A step holds the program it took while a client reloads the channel: it reads the old lines or
// the new ones, whole, never a mix and never freed ones.
TEST_F(ScriptProgramTest, ConcurrencyReloadWhileAStepReads) {
  const std::uint16_t ch = 12;
  const std::string a = "var1=1\r\nvar2=1\r\nvar3=1\r\nvar4=1\r\n";
  const std::string b = "hook_on\r\nhook_off\r\n";
  WriteProgram(ch, a);
  LoadChannelProgram(ch);
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0}, steps{0};
  std::thread engine([&] {
    while (!stop.load()) {
      const TScriptLinesRef p = GetScriptLinesRef(ch);
      if (!p) continue;
      std::string joined;
      for (const std::string& l : *p) joined += l + "\r\n";
      if (joined != a && joined != b) mixed.fetch_add(1);
      steps.fetch_add(1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    WriteProgram(ch, i % 2 ? a : b);
    LoadChannelProgram(ch);
  }
  stop.store(true);
  engine.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GT(steps.load(), 0);
}

}  // namespace
}  // namespace orv
