// Call records built by the scripts, read back by an outside reader (Python's struct), and the
// holding of records that find the pending queue full.
#include "cti/UScriptCallRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/Ansi.h"
#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "cti/UScriptInterpreter.h"
#include "cti/UScriptProgram.h"
#include "cti/UW8.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/ScriptOpsRecorder.h"

namespace orv {
namespace {

// The records held for a full queue outlive a single test, so they are cleared both before and
// after each one; otherwise a record left for a channel would be queued first in a later test and
// shift its expected rows.
class ScriptCallRecordTest : public ::testing::Test {
 protected:
  ScriptCallRecordTest() { ClearHeldScriptRecords(); }
  ~ScriptCallRecordTest() override { ClearHeldScriptRecords(); }
  void Program(std::uint16_t ch, const std::vector<std::string>& lines) {
    std::ofstream f(world_ / ChannelProgramFileName(ch), std::ios::binary);
    for (const auto& l : lines) f << ToAnsi(l) << "\r\n";  // programs are Windows-1250
    // Closed before the load, so that lines still in the stream's buffer are in the file when it
    // is read.
    f.close();
    LoadChannelProgram(ch);
  }
  // RunProgramStep takes no channel, so the current channel is set again before each step. A step
  // past the end of the program is allowed, and one test uses it to queue held records.
  void Steps(std::uint16_t ch, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      SetCurrentScriptChannel(ch);
      RunProgramStep();
    }
  }
  // The queued records as the outside reader sees them, one line each.
  std::vector<std::string> ReadBack() {
    // The inner block closes the file before the outside reader opens it. The records are written
    // as raw images back to back, so the script depends on the exact layout and size of TRozRecEx.
    const std::string file = world_ / "records.bin";
    {
      std::ofstream f(file, std::ios::binary);
      for (const TRozRecEx& r : ops_.records) f.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
    std::string out;
    EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "cti/testdata/script_records.py", {file}, &out),
              0);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  test::ScriptWorld world_;
  test::ScriptOpsRecorder ops_;
};

TEST_F(ScriptCallRecordTest, ProgramRecordsCrossRead) {
  SetScriptCallSubscriber(7, "");
  SetScriptCallNumber(7, "600700800");
  SetScriptCallAccount(7, "KONTO");
  SetScriptCallDuration(7, 65);
  SetScriptCallNote(7, "żółw");
  SetScriptCallSubscriber(120, "   ");
  Program(7, {"roz_outb", "roz_out", "roz_inb", "roz_in", "roz_kom('Notatka ą')", "roz_kom+mail('m')"});
  Steps(7, 6);
  Program(120, {"roz_out"});
  Steps(120, 1);
  // The second field is the channel less one: 6 for channel 7, 119 for channel 120. In the kind-13
  // rows the comment text stands where the number stands in the others.
  const std::vector<std::string> expected = {
      "2|6|Program=07 |W8|600700800|KONTO|65|                |żółw|",
      "0|6|Program=07 |W8|600700800|KONTO|65|                |żółw|",
      "3|6|Program=07 |W8|600700800|KONTO|65|                |żółw|",
      "1|6|Program=07 |W8|600700800|KONTO|65|                |żółw|",
      "13|6|Program=07 |W8|Notatka ą|KONTO|65|                |żółw|",
      "13|6|Program=07 |W8|m|KONTO|65|                |żółw|",
      "0|119|Program=120 |W8|||0|                ||",
  };
  EXPECT_EQ(ReadBack(), expected) << "no subscriber, or three blanks: W8";
  // Six statements on channel 7 and one on channel 120, with none refused by the queue.
  EXPECT_EQ(GetCallsTotal(), 7u);
}

TEST_F(ScriptCallRecordTest, LoginRecordsInOrder) {
  SetChannelNumber(7, "101");
  SetPeerKey(7, "0123456789ABCDEF");
  SetPeerPrevKey(7, "FEDCBA9876543210");
  ops_.logins["0123456789ABCDEF"] = "jan";
  // Three statements give four rows, since the relog writes a logout and a login. Only the current
  // key is given a login name here, so both logout rows end with an empty person.
  Program(7, {"def_crm_relog", "def_crm_login", "def_crm_tmplog"});
  Steps(7, 3);
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{
                            "19|6|Program=07 |101|{ Wylogowanie  }||0|||",
                            "18|6|Program=07 |101|{  Logowanie   }||0|||jan",
                            "18|6|Program=07 |101|{  Logowanie   }||0|||jan",
                            "19|6|Program=07 |101|{ Wylogowanie  }||0|||",
                        }))
      << "relog: logout first; a key no account has: no person";
}

TEST_F(ScriptCallRecordTest, FullQueueHoldsSixteenThenDrops) {
  ops_.queueFull = true;
  // Four more statements than can be held: records 17 to 20 are dropped, so only 16 reach the
  // queue once it has room, and the counter then shows 16, not 20.
  std::vector<std::string> program(20, "roz_out");
  Program(9, program);
  Steps(9, 20);
  EXPECT_EQ(GetScriptError(9), 0) << "a full queue is no failure";
  EXPECT_EQ(HeldScriptRecordCount(9), kHeldScriptRecords);
  EXPECT_EQ(GetCallsTotal(), 0u);
  ops_.queueFull = false;
  Steps(9, 1);  // the program has ended; the held records still go first
  EXPECT_EQ(ops_.records.size(), kHeldScriptRecords);
  EXPECT_EQ(HeldScriptRecordCount(9), 0u);
  EXPECT_EQ(GetCallsTotal(), kHeldScriptRecords);
}

TEST_F(ScriptCallRecordTest, LineName) {
  EXPECT_EQ(ScriptRecordLineName(7), "Program=07 ");
  EXPECT_EQ(ScriptRecordLineName(120), "Program=120 ");
}

}  // namespace
}  // namespace orv
