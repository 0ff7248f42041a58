// The engine words, the variable commands, the trace and monitor polls and the W8 program commands
// over loopback against the started engine.
#include "server/UScriptCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USafeConfig.h"
#include "core/USystemStatus.h"
#include "core/Ansi.h"
#include "cti/UW8Programs.h"
#include "k6/UChannelRecording.h"
#include "k6/UIsdnTrace.h"
#include "k6/UK6.h"
#include "k6/UPromptFiles.h"
#include "k6/URecordingSlots.h"
#include "server/UAccounts.h"
#include "server/UChannelOperations.h"
#include "server/UClientSession.h"
#include "server/UEngineControl.h"
#include "server/UServer.h"
#include "tests/support/AudioOutputRecorder.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/EngineRun.h"
#include "tests/support/SessionServer.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::ClientPeer;
namespace fs = std::filesystem;


class ScriptCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new test::SessionServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(Server(), nullptr);
    for (int i = 0; i < kAccountSlots; ++i) ClearAccount(static_cast<std::uint16_t>(i));
    for (const char* d : {"rec/", "buf/", "prompts/", "programs/"}) fs::create_directories(Dir() + d);
    SetRecMainDir(Dir() + "rec/");
    SetRecBufferDir(Dir() + "buf/");
    SetPromptsDir(Dir() + "prompts/");
    SetProgramsDir(Dir() + "programs/");
  }
  void TearDown() override {
    StopRecording();
    SetListenOutputFactory({});
    StopLiveListen();
  }
  static std::string Dir() { return server_->Folder(); }

  // A session of an account of its own (a key of its own) with the rights given.
  std::unique_ptr<ClientPeer> LoggedIn(std::vector<std::uint8_t TKontoD::*> rights) {
    TKontoD a{};
    char key[17];
    std::snprintf(key, sizeof key, "00000000%08X", ++accounts_);
    EXPECT_TRUE(HexToKeyRecord(key, a.KeyNr));
    for (auto r : rights) a.*r = 1;
    auto c = test::LoggedInClient(server_->Port(), a, static_cast<int>(accounts_) - 1);
    EXPECT_TRUE(c->Connected());
    return c;
  }
  std::string Word(ClientPeer& c, const std::string& word) {
    c.SendLine("~~POL" + word);
    return c.Line();
  }

  unsigned accounts_ = 0;
  static inline test::SessionServer* server_ = nullptr;
};

TEST_F(ScriptCommandsTest, EngineWordsStartAndStop) {
  auto c = LoggedIn({&TKontoD::KonfK6});
  fs::remove(Dir() + "buf/");
  EXPECT_EQ(Word(*c, "START1"), "-2");  // no buffer folder
  fs::create_directories(Dir() + "buf/");
  EXPECT_EQ(Word(*c, "START"), "0");
  EXPECT_EQ(GetSystemStopped(), 0);
  EXPECT_EQ(Word(*c, "START"), "0");  // already running: nothing more
  EXPECT_EQ(Word(*c, "RESET1"), "0");  // no discovery while recording runs
  EXPECT_EQ(Word(*c, "STOP"), "OK");
  EXPECT_EQ(GetSystemStopped(), 1);
  for (const char* w : {"FOO", "", "start", "STAR"}) EXPECT_EQ(Word(*c, w), "ERROR") << w;

  // Without the right, nothing runs.
  auto plain = LoggedIn({});
  EXPECT_EQ(Word(*plain, "START"), "ERROR");
  EXPECT_EQ(GetSystemStopped(), 1);
}

TEST_F(ScriptCommandsTest, EngineWordsPassTheirArguments) {
  auto c = LoggedIn({&TKontoD::KonfK6});
  // Channels 1-32 recorded by the server itself, so a start shows as an active recording.
  SetModuleActiveKind(1, kModuleKindLocal);
  for (std::uint16_t ch : {5, 6}) SetChannelControlMode(ch, 1);
  EXPECT_EQ(Word(*c, "RECSTR5"), "OK");
  EXPECT_EQ(GetChannelRecordingActive(5), 1);
  EXPECT_EQ(Word(*c, "RECSTP005"), "OK");
  EXPECT_EQ(GetChannelRecordingActive(5), 0);
  EXPECT_EQ(Word(*c, "RECSTR006"), "OK");
  EXPECT_EQ(GetChannelRecordingActive(6), 1);
  EXPECT_EQ(Word(*c, "RECPAU06x"), "OK");  // reading stops at the "x"
  EXPECT_EQ(GetChannelRecPaused(6), 1);
  EXPECT_EQ(Word(*c, "RECSTP6"), "OK");
  EXPECT_EQ(Word(*c, "RECSTR999"), "OK");  // no such channel: nothing, still "OK"
  SetModuleActiveKind(1, 0);

  struct Case {
    const char* word;
    const char* reply;
  };
  const Case cases[] = {
      {"RSTCRD003002", "OK"}, {"SNDSYS012129", "OK"}, {"PRIPRG0010102A0FF", "OK"},
      {"SYSRES003", "OK"},    {"PRISTR008", "OK"},    {"W8DEBU1", "OK"},
      {"W8ERCL256", "OK"},    {"DTMCLR009", "OK"},    {"PRIPRG257", "OK"},
      {"SYSRES259", "OK"},    {"CLEAR", "OK"},        {"WDOG", "OK"},
  };
  SetScriptError(256, 1);
  SetChannelDtmf(9, "123");
  for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, 4);
  for (const Case& k : cases) EXPECT_EQ(Word(*c, k.word), k.reply) << k.word;
  EXPECT_EQ(GetModuleState(3), 3);
  EXPECT_EQ(GetModuleState(1), 4) << "259 does not wrap onto module 3 or 1";
  EXPECT_EQ(GetModulePriCard(8), 1);
  EXPECT_EQ(GetScriptDebug(), 1);
  EXPECT_EQ(Word(*c, "W8DEBU"), "OK");
  EXPECT_EQ(GetScriptDebug(), 0);
  EXPECT_EQ(GetScriptError(256), 0);
  EXPECT_EQ(GetChannelDtmf(9), "");
  EXPECT_EQ(Word(*c, "PRISTP008"), "OK");
  EXPECT_EQ(GetModulePriCard(8), 0);
}

TEST_F(ScriptCommandsTest, DtmfPlaybackAndListening) {
  auto c = LoggedIn({&TKontoD::KonfK6});
  for (const char* d : {"1", "2", "3"}) {
    const std::string path = Dir() + "prompts/" + d + "dtmf.wav";
    ASSERT_EQ(test::RunCommand("sox -q -n -r 8000 -c 1 -e a-law " + test::ShellQuote(path) +
                               " synth 0.1 sine 697"),
              0);
  }
  EXPECT_EQ(Word(*c, "SNDDTM256123"), "OK");
  EXPECT_TRUE(fs::exists(PromptBuildFileName(256)));  // the digits 123 built for channel 256
  EXPECT_GT(fs::file_size(PromptBuildFileName(256)), 3 * 800u);

  for (const char* bad : {"PLYSTR003..\\x", "PLYSTR003../x", "PLYSTR003", "PLYSTR003c:x"})
    EXPECT_EQ(Word(*c, bad), "ERROR") << bad;
  EXPECT_EQ(Word(*c, "PLYSTR0031dtmf.wav"), "OK");

  SetListenOutputFactory([] { return std::shared_ptr<TListenSink>(); });
  EXPECT_EQ(Word(*c, "TAPSTR007"), "ERROR");
  EXPECT_EQ(LiveListenChannel(), 0);
  SetListenOutputFactory([] { return std::make_shared<test::AudioOutputRecorder>(); });
  EXPECT_EQ(Word(*c, "TAPSTR007"), "OK");
  EXPECT_EQ(LiveListenChannel(), 7);
  EXPECT_EQ(Word(*c, "TAPSTP"), "OK");
  EXPECT_EQ(LiveListenChannel(), 0);
}

TEST_F(ScriptCommandsTest, VariablesAndTheirRights) {
  SetScriptVar(7, 1, 42);
  SetScriptFloat(7, 2, 1.5f);
  SetPeerKey(7, "0123456789ABCDEF");
  SetPeerExpiry(7, Now() + 1);
  auto editor = LoggedIn({&TKontoD::EditMakro});
  const std::pair<const char*, const char*> cases[] = {
      {"GET[7]var1", "42"},       {"GET[7]float2", "1,5"}, {"GET[7]email_s_pass", "ERROR"},
      {"GET[7]peerkey", "ERROR"}, {"SET[7]var1=3", "OK"},  {"GET[7]var1", "3"},
      {"SET[7]var1 = 4", "ERROR"}, {"GET[0]var1", "ERROR"},
  };
  for (const auto& [line, reply] : cases) {
    editor->SendLine(line);
    EXPECT_EQ(editor->Line(), reply) << line;
  }
  auto admin = LoggedIn({&TKontoD::EditMakro, &TKontoD::KonfAdm});
  admin->SendLine("GET[7]peerkey");
  EXPECT_EQ(admin->Line(), "0123456789ABCDEF");
  auto none = LoggedIn({&TKontoD::KonfK6});
  none->SendLine("GET[7]var1");
  EXPECT_EQ(none->Line(), "ERROR");
}

TEST_F(ScriptCommandsTest, ProgramCommands) {
  // Writing a program takes KonfAdm, reading and checking one EditMakro.
  auto c = LoggedIn({&TKontoD::EditMakro, &TKontoD::KonfAdm});
  c->SendLine("~~POLW8PRGRD7");
  EXPECT_EQ(c->Block(), "");  // no file: size 0

  const std::string program = "hook_on\r\n// \xb9\r\nhook_off\r\n";
  c->Send("~~POLW8PRGWR7\r\n" + std::to_string(program.size()) + "\r\n" + program);
  EXPECT_EQ(c->Line(), "OK");
  EXPECT_EQ(test::ReadText(Dir() + "programs/Prg07.K6Z"), program);
  c->SendLine("~~POLW8PRGRD007");
  EXPECT_EQ(c->Block(), program);

  // Size 0 empties the file and answers nothing: the next reply is the next command's.
  c->Send("~~POLW8PRGWR7\r\n0\r\n~~POLW8PRGRD7\r\n");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_EQ(test::ReadText(Dir() + "programs/Prg07.K6Z"), "");

  // Too large, or for no channel: read and dropped, no reply, the file untouched.
  ASSERT_TRUE(WriteChannelProgram(7, "hook_on"));
  const std::string big(kMaxProgramUploadBytes + 1, 'x');
  c->Send("~~POLW8PRGWR7\r\n" + std::to_string(big.size()) + "\r\n" + big);
  c->Send("~~POLW8PRGWR300\r\n3\r\nabc");
  c->SendLine("~~POLW8PRGRD7");
  EXPECT_EQ(c->Block(), "hook_on");
  EXPECT_FALSE(fs::exists(Dir() + "programs/Prg300.K6Z"));

  // Checking: a correct program gives an empty block and an empty line; a wrong line its message.
  ASSERT_TRUE(WriteChannelProgram(12, "hook_on\r\nhook_off\r\n"));
  c->SendLine("~~POLW8PRGTS12");
  EXPECT_EQ(c->Block(), "");
  EXPECT_EQ(c->Line(), "");
  ASSERT_TRUE(WriteChannelProgram(12, "hook_on\r\nfoo_bar\r\n"));
  c->SendLine("~~POLW8PRGTS12");
  EXPECT_EQ(c->Block(), ToAnsi(UnknownStatementMessage(12, 1, "foo_bar")));
  EXPECT_EQ(c->Line(), "foo_bar");
}

TEST_F(ScriptCommandsTest, AnUploadThatStopsShortLeavesTheProgram) {
  ASSERT_TRUE(WriteChannelProgram(7, "hook_on"));
  {
    auto c = LoggedIn({&TKontoD::KonfAdm});
    c->Send("~~POLW8PRGWR7\r\n500\r\n" + std::string(200, 'x'));
    c->Close();
  }
  // The server waits out its piece time-out before it gives up on the rest.
  auto c = LoggedIn({&TKontoD::EditMakro});
  c->SendLine("~~POLW8PRGRD7");
  EXPECT_EQ(c->Block(), "hook_on");
}

TEST_F(ScriptCommandsTest, TracePolls) {
  auto c = LoggedIn({&TKontoD::KonfK6});
  c->SendLine("~~POLISDNDBG");
  EXPECT_EQ(c->Line(), "0");  // the trace is off
  c->SendLine("~~POLSYSTDBG");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_EQ(Word(*c, "SDBSTR005"), "OK");
  ASSERT_TRUE(AppendSystemTraceBuffer("linia 1\r\n"));
  c->SendLine("~~POLSYSTDBG");
  EXPECT_EQ(c->Block(), "linia 1\r\n");
  c->SendLine("~~POLSYSTDBG");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_EQ(Word(*c, "SDBSTP"), "OK");
}

// Two finished recordings in the Rec monitor ring: two records on two polls, then "0"; an outside
// reader finds the records whole and their SMTP password blank.
TEST_F(ScriptCommandsTest, RecMonitorRecordsAndAPythonReader) {
  auto c = LoggedIn({&TKontoD::KonfK6});
  c->SendLine("~~POLRSDNDBG");
  EXPECT_EQ(c->Line(), "0");  // off
  EXPECT_EQ(Word(*c, "RDBGST"), "OK");
  for (std::uint16_t ch : {3, 4}) {
    TRecordingSlot slot{};
    slot.Used = 1;
    slot.Channel = ch;
    (void)slot.MailRequest.Password.Set("haslo-smtp");
    (void)slot.MailRequest.Host.Set("poczta");
    PutRecMonitor(slot);
  }
  test::TempDir dir;
  for (int i = 0; i < 2; ++i) {
    c->SendLine("~~POLRSDNDBG");
    const std::string record = c->Block();
    ASSERT_EQ(record.size(), kRecordingSlotSize);
    test::WriteText(dir / ("rec" + std::to_string(i)), record);
  }
  c->SendLine("~~POLRSDNDBG");
  EXPECT_EQ(c->Line(), "0");
  EXPECT_EQ(Word(*c, "RDBGSP"), "OK");
  std::string out;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "server/testdata/rec_monitor_record.py",
                                {dir / "rec0", dir / "rec1"}, &out),
            0)
      << out;
  EXPECT_EQ(out, "channel 3 host poczta password-length 0 password-bytes 0\n"
                 "channel 4 host poczta password-length 0 password-bytes 0\n");

  c->SendLine("~~POLBSDNDBG");
  EXPECT_EQ(c->Line(), "0");
}

}  // namespace
}  // namespace orv
