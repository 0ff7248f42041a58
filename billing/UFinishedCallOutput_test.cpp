/*
 * Checks the text formats on records in memory first, then whole calls against real files, then
 * the database modes against a live server. PricedCall is the common record; Kept adds the mark
 * that carries its cost through billing, so expected lines can be built from the same record after
 * ProcessFinishedCall has changed it. The file fixture gives each test its own folders and resets
 * the export mode. The database fixture builds on it and connects through a relay, which a test
 * can stop to play a lost server while its own queries still go straight to the server.
 */
#include "billing/UFinishedCallOutput.h"
#include "billing/USqlSpool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <limits>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "billing/UBillingStore.h"
#include "billing/UBillingTables.h"
#include "billing/UBlobStream.h"
#include "billing/URegisters.h"
#include "billing/USqlDatabase.h"
#include "core/Ansi.h"
#include "core/ULogSys.h"
#include "core/URecordingSettings.h"
#include "core/UTextSetting.h"
#include "k6/URecNames.h"
#include "k6/UWavForm.h"
#include "tests/support/BillingTables.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/SqlServer.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using regtest::Call;

const TDateTime kWhen = EncodeDateTime(2026, 12, 17, 10, 5, 0);

// An outgoing call of 65 s costing 1.23 at 23 per cent VAT, as the text formats show it.
TRozRecEx PricedCall() {
  TRozRecEx r = Call("201", kWhen, 65);
  r.NumerLinii = 3;
  r.NumerWybrany.Set("0221234567");
  // In ten-thousandths, so the lines show 1.23.
  r.CenaRozmowy = 12300;
  r.VAT = 23.0f;
  r.NazwaTaryfy.Set("Strefa");
  // Neither 0 nor the deleted mark, so the description keeps the WAV name it is given.
  r.RecSize = 1000;
  r.RecPos = 0x20;
  return r;
}

// Keeps empty parts, a trailing one too: "a,b," gives "a", "b" and "", so n separators make n + 1
// parts. The field counts below rely on this.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

TEST(CallTextLine, TabLineHasTheWidthsAndTheKey) {
  // Converted back to UTF-8 so that "zł" can be compared with the literals of this source.
  const std::string line = FromAnsi(BuildCallTextLine(PricedCall(), kExportTabText, {}));
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  const auto f = Split(line.substr(0, line.size() - 2), '\t');
  // 18 fields, each closed by a tab, and then the key.
  ASSERT_EQ(f.size(), 19u);
  EXPECT_EQ(f[1], "2026-12-17");
  EXPECT_EQ(f[2], "10:05");
  // 13 blanks and 3 digits fill the 16 columns.
  EXPECT_EQ(f[3], std::string(13, ' ') + "201");
  EXPECT_EQ(f[4], " ");
  EXPECT_EQ(f[5], "  3");
  EXPECT_EQ(f[8], "   65");
  // "1.23" is padded to 8 columns, and the currency stands outside that width.
  EXPECT_EQ(f[9], "    1.23zł");
  EXPECT_EQ(f[14], "Atrybut 00");
  // "23.00" already fills its 5 columns, so no blank comes before it.
  EXPECT_EQ(f[16], "23.00%");
  EXPECT_EQ(f[18], RecordingKey(PricedCall()));
}

TEST(CallTextLine, CommaLineEndsWithACommaAndNoKey) {
  const std::string line = BuildCallTextLine(PricedCall(), kExportCommaText, {});
  // No key follows the last field, so its comma meets the line end.
  EXPECT_EQ(line.substr(line.size() - 3), ",\r\n");
  EXPECT_EQ(line.find("{~"), std::string::npos);
  EXPECT_EQ(line.find('\t'), std::string::npos);
  EXPECT_EQ(Split(line, ',').size(), 19u);  // 18 fields, each followed by a comma
}

TEST(CallTextLine, DescriptionHasNoPaddingScientificFiguresAndNoLineEnd) {
  const std::string line =
      FromAnsi(BuildCallTextLine(PricedCall(), kExportDescription, "/share/x.wav"));
  const auto f = Split(line, '\t');
  // One more than the tab line: the WAV name sits between the 18 fields and the key.
  ASSERT_EQ(f.size(), 20u);
  EXPECT_EQ(f[3], "201");
  // Empty here, where the tab line has a blank for a call that was not transferred.
  EXPECT_EQ(f[4], "");
  EXPECT_EQ(f[9], " 1.23000000000000E+0000");
  // 23 is 2.3 times ten to the first, so the exponent reads +0001.
  EXPECT_EQ(f[16], " 2.30000000000000E+0001");
  EXPECT_EQ(f[18], "/share/x.wav");
  EXPECT_EQ(f[19], RecordingKey(PricedCall()));
  // The same WAV name is passed again, but the deleted mark must blank the field and leave the
  // column in place.
  TRozRecEx deleted = PricedCall();
  deleted.RecSize = kRecSizeDeleted;
  EXPECT_EQ(Split(BuildCallTextLine(deleted, kExportDescription, "/share/x.wav"), '\t')[18], "");
}

TEST(CallTextLine, ScientificFormIs23Characters) {
  // Covers the blank and minus signs, both exponent signs and zero. For -0.001 the printed form is
  // 1.00000000000000E-03: the minus goes in front and 03 grows to 0003.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.2345, " 1.23450000000000E+0000"},
      {0, " 0.00000000000000E+0000"},
      {-0.001, "-1.00000000000000E-0003"},
      {123456.5, " 1.23456500000000E+0005"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatScientific23(c.value), c.text) << c.value;
    EXPECT_EQ(FormatScientific23(c.value).size(), 23u);
  }
}

TEST(CallSummary, DateTimeLineAndDuration) {
  TRozRecEx r = PricedCall();
  // 3600 + 2 * 60 + 5, so hours, minutes and seconds all differ and a swap would show.
  r.CzasTrwania = 3725;
  EXPECT_EQ(FormatCallSummary(r), " 2026-12-17  10:05  003  01:02'05\" ");
  // NaN fails the calendar check, so the date and the time both turn into placeholders.
  r.DataRozmowy = std::numeric_limits<double>::quiet_NaN();
  // 1 blank, 10 for the date, 2 blanks, 5 for the time and 1 blank make 19; the line number after
  // them does not depend on the date.
  EXPECT_EQ(FormatCallSummary(r).substr(0, 19), " \?\?\?\?-\?\?-\?\?  \?\?:\?\? ");
}

TEST(ExportWavNames, NumberPartsByModeAndDirection) {
  TRozRecEx in = Call("201", EncodeDateTime(2026, 12, 17, 10, 5, 7), 10, kTypIncoming);
  // An incoming call with neither a DDI/MSN number nor a dialled one gets "^".
  EXPECT_EQ(ExportWavName(in, 3, kExportWavName1), "03_^_20261217_100507.wav");
  in.NumerWybrany.Set("600 700");
  // Mode 5 falls back to the dialled number and its blank is stripped, not replaced.
  EXPECT_EQ(ExportWavName(in, 3, kExportWavName1), "03_600700_20261217_100507.wav");
  // Mode 7 puts the extension in front but does not fall back, so the same record still shows "^".
  EXPECT_EQ(ExportWavName(in, 3, kExportWavName2), "03_201_^_20261217_100507.wav");
  in.NumerDDI_MSN.Set("22 33");
  // A DDI/MSN number now wins over the dialled one.
  EXPECT_EQ(ExportWavName(in, 12, kExportWavName1), "12_2233_20261217_100507.wav");
  TRozRecEx out = Call("2/01", EncodeDateTime(2026, 12, 17, 10, 5, 7), 10);
  out.NumerWybrany.Set("../+48*#x");
  // Separators and dots never reach the name.
  const std::string name = ExportWavName(out, 130, kExportWavName2);
  // "2/01" becomes "2_01". The first three characters of the dialled number become "___", and with
  // the joining "_" that makes four in a row. Channel 130 is longer than the two-digit padding and
  // stays whole.
  EXPECT_EQ(name, "130_2_01____+48*#x_20261217_100507.wav");
  EXPECT_EQ(name.find('/'), std::string::npos);
}

// ---- ProcessFinishedCall on files ---------------------------------------------------------------

class FinishedOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash is needed: file names are joined to the folder without a separator.
    info_ = scope_.data / "info/";
    share_ = scope_.data / "share/";
    std::filesystem::create_directories(info_);
    std::filesystem::create_directories(share_);
    SetInfoDir(info_);
    SetShareDir(share_);
    SetTextSettingDefaults(MutableTextSettings(), scope_.data.path());
  }
  // The mode is a process-wide setting and would otherwise leak into the next test.
  void TearDown() override { SetAutoExportMode(0); }

  // A call that keeps its cost through billing (no tables are loaded).
  static TRozRecEx Kept() {
    TRozRecEx r = PricedCall();
    r.RozmRozliczona = kRozmKeepCost;
    return r;
  }

  regtest::RegisterScope scope_;
  std::string info_, share_;
};

TEST_F(FinishedOutputTest, TextModesRegisterAndAppendALine) {
  for (const std::uint8_t mode : {kExportTabText, kExportCommaText}) {
    SCOPED_TRACE(int(mode));
    // The text file starts afresh for each mode while the registers run on, which is why they hold
    // 2 modes times 2 calls = 4 records at the end.
    std::filesystem::remove(info_ + kCallTextFileName);
    SetAutoExportMode(mode);
    TRozRecEx r = Kept();
    ProcessFinishedCall(r, ZeroRecordingSlot(), 0);
    // The same record again stands for a second, equal call. It must get its own line, as the
    // restart comparison is off on this path.
    ProcessFinishedCall(r, ZeroRecordingSlot(), 0);
    const std::string text = test::ReadText(info_ + kCallTextFileName);
    // Built from r after processing, because billing changes the record in place and the line was
    // made from the changed one.
    EXPECT_EQ(text, BuildCallTextLine(r, mode, {}) + BuildCallTextLine(r, mode, {}));
    EXPECT_NE(FromAnsi(text).find("    1.23zł"), std::string::npos);
  }
  EXPECT_EQ(regtest::ReadRecords(scope_.data / kMainRegisterName).size(), 4u);
  EXPECT_EQ(regtest::ReadRecords(scope_.data / kLocalRegisterName).size(), 4u);
}

// A line of Rozmowy.txt goes whole or not at all: a half line left at the file's end (another
// writer cut short) is removed before the next line; a write that does not go through whole is
// cut back; a line that already ends the file (a restart after writing it) is not written again.
TEST_F(FinishedOutputTest, ATextLineIsWrittenWholeOrNotAtAll) {
  const std::string path = info_ + kCallTextFileName;
  const std::string line = "a\tb\r\n";
  // Ends without a line end, so the append has to cut back to the 7 bytes of "first\r\n" before it
  // writes.
  test::WriteText(path, "first\r\nhalf a li");
  ASSERT_TRUE(AppendCallTextLine(path, line, false));
  EXPECT_EQ(test::ReadText(path), "first\r\n" + line);
  // The last 5 bytes equal the line, so with checkTail the call reports success and writes
  // nothing.
  ASSERT_TRUE(AppendCallTextLine(path, line, true));
  EXPECT_EQ(test::ReadText(path), "first\r\n" + line) << "the restart finds it there";
  ASSERT_TRUE(AppendCallTextLine(path, line, false));
  EXPECT_EQ(test::ReadText(path), "first\r\n" + line + line) << "a new call's equal line";

  // The file size limit of the process stands in for a full disk: nothing of the line stays.
  const std::string before = test::ReadText(path);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which would end the process by default. Ignored, the
  // write fails with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // The file has 17 bytes, so the limit is 20: 3 of the 12 new bytes fit before the write fails,
  // and there is a real fragment to cut off. The soft limit alone is lowered, so raising it again
  // needs no privilege.
  small.rlim_cur = before.size() + 3;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool wrote = AppendCallTextLine(path, "0123456789\r\n", false);
  // Limit and handler are put back before the results are checked, so a failing check cannot leave
  // them to later tests.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(test::ReadText(path), before);
}

TEST_F(FinishedOutputTest, AttributeArgumentAndAttribute15) {
  SetAutoExportMode(0);
  TRozRecEx r = Kept();
  // The record itself does not carry attribute 15; the argument brings it, so the bit can be set
  // only if the argument is applied before the test for 15.
  ProcessFinishedCall(r, ZeroRecordingSlot(), 15);
  const auto regs = regtest::ReadRecords(scope_.data / kMainRegisterName);
  // With export off, the call is registered all the same.
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].AtrybutRozmowy, 15);
  EXPECT_EQ(regs[0].RozmRozliczona & kRozmAttribute15, kRozmAttribute15);

  TRozRecEx notOut = Kept();
  notOut.RecSize = kRecSizeNotOutput;
  ProcessFinishedCall(notOut, ZeroRecordingSlot(), 0);
  // Still the one record from above: the not-output mark stops the call before the registers.
  EXPECT_EQ(regtest::ReadRecords(scope_.data / kMainRegisterName).size(), 1u);
}

TEST_F(FinishedOutputTest, DescriptionFileNamesTheSharedWav) {
  SetAutoExportMode(kExportDescription);
  TRozRecEx r = Kept();
  TRecordingSlot rec = ZeroRecordingSlot();
  rec.Used = 1;
  // The channel goes into the shared WAV name, so the expected line below is built with the same
  // 7.
  rec.Channel = 7;
  ProcessFinishedCall(r, rec, 0);
  // The description's name is made inside the output step, so the folder is listed instead; it
  // must hold exactly one file.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(info_)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(test::ReadText(files[0]),
            BuildCallTextLine(r, kExportDescription, SharedRecordingWavName(r, 7)));
}

TEST_F(FinishedOutputTest, NamedWavModesMoveTheSharedCopyNeverOverAFile) {
  for (const std::uint8_t mode : {kExportWavName1, kExportWavName2}) {
    SCOPED_TRACE(int(mode));
    SetAutoExportMode(mode);
    TRozRecEx r = Kept();
    TRecordingSlot rec = ZeroRecordingSlot();
    rec.Used = 1;
    rec.Channel = 4;
    const std::string shared = SharedRecordingWavName(r, 4);
    // The content is a mark to follow the file by, not a playable WAV.
    test::WriteText(shared, "RIFF");
    ProcessFinishedCall(r, rec, 0);
    // A move, not a copy: the old name must be gone once the new one exists.
    EXPECT_FALSE(std::filesystem::exists(shared));
    EXPECT_EQ(test::ReadText(share_ + ExportWavName(r, 4, mode)), "RIFF");

    // The target taken: the copy stays where it is.
    test::WriteText(shared, "NEW!");
    ProcessFinishedCall(r, rec, 0);
    EXPECT_EQ(test::ReadText(shared), "NEW!");
    EXPECT_EQ(test::ReadText(share_ + ExportWavName(r, 4, mode)), "RIFF");
    std::filesystem::remove(shared);
  }
}

// A prefix entry that asks for more digits than an outgoing call dialled stops its billing: the
// call leaves no record in any register and no line, while a call with enough digits goes out.
TEST_F(FinishedOutputTest, ACallWhoseBillingStopsLeavesNoTrace) {
  // The billing tables are process-wide, so they are reset before the test and again at its end;
  // tables left loaded would change the calls of other tests.
  billtest::ResetBilling();
  test::TempDir tables;
  TTablicaTaryf trf;
  InitTariffTable(trf, "T");
  billtest::WriteBytes(tables / "T.TRF", EncodeTariffTable(trf));
  // The one prefix "0" matches both numbers below and asks for 11 digits: 0221234567 has 10 and is
  // stopped, 02212345678 has 11 and goes out.
  billtest::WriteBytes(tables / "P.PRX",
                       EncodePrefixTable(billtest::MakeTable<TPrefiksRec>(
                           "P", {billtest::Prefix("0", 0, "Krajowe", 0, /*minDigits=*/11)})));
  SetProfilePrefixTable(0, 0, "P");
  SetProfileTariffTable(0, 0, "T");
  {
    // The tables are replaced under their lock, which is let go at the end of this block, before
    // any call is billed.
    std::lock_guard lock(BillingTablesLock());
    LoadBillingTablesFrom(tables.path());
  }
  SetAutoExportMode(kExportTabText);
  struct Case {
    const char* number;
    std::size_t registered;
  };
  for (const Case c : {Case{"0221234567", 0}, Case{"02212345678", 1}}) {
    SCOPED_TRACE(c.number);
    // Cleared for each case, so the counts below belong to one call. The text file lies in the
    // info folder, the registers in the data folder.
    for (const char* f : {kMainRegisterName, kLocalRegisterName, kCallTextFileName})
      std::filesystem::remove(std::string(f) == kCallTextFileName ? info_ + f : scope_.data / f);
    TRozRecEx r = Kept();
    // The plus hands gtest a promoted copy, so its reference parameter does not bind to the
    // record's own field.
    ASSERT_EQ(+r.TypRozmowy, kTypOutgoing);
    r.NumerWybrany.Set(c.number);
    ProcessFinishedCall(r, ZeroRecordingSlot(), 0);
    EXPECT_EQ(regtest::ReadRecords(scope_.data / kMainRegisterName).size(), c.registered);
    EXPECT_EQ(regtest::ReadRecords(scope_.data / kLocalRegisterName).size(), c.registered);
    // The export leaves no trace either: for the stopped call the file must not even be created,
    // as opening it for append would create it.
    EXPECT_EQ(std::filesystem::exists(info_ + kCallTextFileName), c.registered != 0);
  }
  billtest::ResetBilling();
}

// ---- the database modes ------------------------------------------------------------------------

class FinishedSqlTest : public FinishedOutputTest {
 protected:
  void SetUp() override {
    server_ = test::SqlServer::Get();
    // Skips before anything is set up, so TearDown, which still runs, has to test server_ as well.
    if (!server_) GTEST_SKIP() << test::SqlServer::MissingMessage();
    FinishedOutputTest::SetUp();
    StartSystemLog({.PaceMs = 60000, .MailTimeoutMs = 1000});
    db_ = std::make_unique<test::ScratchDatabase>(*server_, false);
    CreateSqlObjects(db_->Name());
    CreateRecordingBlobStream();
    // The relay must be listening before PrepareDatabase connects, and its port is read just after
    // this start.
    ASSERT_TRUE(relay_.Start());
    SetSqlHost(server_->Host());
    // The port is the relay's, not the server's, so the product's connection breaks when the relay
    // stops.
    SetSqlPort(relay_.Port());
    SetSqlUser(server_->User());
    SetSqlPassword(server_->Password());
    SetAutoExportMode(kExportSqlCalls);
    PrepareDatabase();  // the database and its tables
    ASSERT_TRUE(SqlConnection()->Connected());
  }
  void TearDown() override {
    if (!server_) return;
    // The objects that use the database go first, the scratch database after them, and the base
    // fixture last.
    FreeRecordingBlobStream();
    FreeSqlObjects();
    StopSystemLog();
    db_.reset();
    FinishedOutputTest::TearDown();
  }
  // Asks the server directly, past the relay, so it can count rows while the product is cut off.
  std::string Count(const std::string& table) {
    return server_->Value("SELECT COUNT(*) FROM " + table, db_->Name());
  }
  // The database events of System.log in order: "72" or "73".
  std::vector<std::string> Events() {
    // The log is stopped so that it can be read from its file. Call this last in a test, as
    // nothing starts the log again.
    StopSystemLog();
    const std::string log = FromAnsi(test::ReadText(scope_.data / "System.log"));
    const std::string lost = SystemEventText(72, 0, 0, "");
    // The text of event 72 is compared up to its first "{", so the part from there on may differ
    // from line to line.
    const std::string lostPrefix = lost.substr(0, lost.find('{'));
    const std::string restored = SystemEventText(73, 0, 0, "");
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      if (line.find(restored) != std::string::npos) out.push_back("73");
      else if (line.find(lostPrefix) != std::string::npos) out.push_back("72");
    }
    return out;
  }

  const test::SqlServer* server_ = nullptr;
  std::unique_ptr<test::ScratchDatabase> db_;
  // Members are built before SetUp can skip, so without a server the relay still needs an address:
  // loopback and port 0.
  test::TcpRelay relay_{test::SqlServer::Get() ? test::SqlServer::Get()->Host() : "127.0.0.1",
                        static_cast<std::uint16_t>(test::SqlServer::Get() ? test::SqlServer::Get()->Port() : 0)};
};

TEST_F(FinishedSqlTest, Mode4InsertsTheCallAndItsImage) {
  SetAutoExportMode(kExportSqlCallsAndAudio);
  SetRecMainDir(scope_.data.path());
  // A WAV image of 300 audio bytes at offset 40 of the call's day file.
  std::array<std::uint8_t, kWavMaxHeaderBytes> head{};
  const std::size_t h = BuildWavHeader(0, 300, head);
  ASSERT_GT(h, 0u);
  std::vector<std::uint8_t> image(head.begin(), head.begin() + h);
  const auto audio = regtest::PatternBytes(300, 9);
  image.insert(image.end(), audio.begin(), audio.end());
  // 40 filler bytes come before the image, so reading from a wrong offset would give other bytes
  // than expected.
  std::vector<std::uint8_t> day(40 + image.size(), 0xAA);
  std::copy(image.begin(), image.end(), day.begin() + 40);
  test::WriteFile(DayRecordingFileName(kWhen, 0), day.data(), day.size());

  TRozRecEx r = Kept();
  r.RecPos = 40;
  r.RecSize = static_cast<std::uint32_t>(image.size());
  ProcessFinishedCall(r, ZeroRecordingSlot(), 0);
  EXPECT_EQ(Count("rozmowy"), "1");
  EXPECT_EQ(server_->Value("SELECT LENGTH(nagranie) FROM nagrania", db_->Name()),
            std::to_string(image.size()));
  // Both sides are hashed on the server, so the binary column does not have to come back through
  // the client. The expected image travels as hex digits.
  EXPECT_EQ(server_->Value("SELECT MD5(nagranie) = MD5(UNHEX('" +
                               [&] {
                                 std::string hex;
                                 // Two hex digits and the closing zero.
                                 char b[3];
                                 for (auto c : image) {
                                   std::snprintf(b, sizeof b, "%02X", c);
                                   hex += b;
                                 }
                                 return hex;
                               }() + "')) FROM nagrania",
                           db_->Name()),
            "1");
  // Nothing of the audio may stay behind in the stream once the row is in.
  EXPECT_TRUE(RecordingBlobStream()->empty());

  // A damaged image: only the call row.
  TRozRecEx bad = Kept();
  // One byte too far: the data no longer begins with the WAV header, and its length now reaches 1
  // byte past the end of the day file.
  bad.RecPos = 41;
  bad.RecSize = static_cast<std::uint32_t>(image.size());
  ProcessFinishedCall(bad, ZeroRecordingSlot(), 0);
  // The call row goes in without its audio, so the calls rise to 2 while the images stay at 1.
  EXPECT_EQ(Count("rozmowy"), "2");
  EXPECT_EQ(Count("nagrania"), "1");
}

// The row of the call made while the database was away waits in the spool and goes out, once and
// before the next one, when it is back; three equal calls give three rows.
TEST_F(FinishedSqlTest, AStoppedServerGives72AndTheRowsCatchUpOnceItIsBack) {
  TRozRecEx r = Kept();
  ProcessFinishedCall(r, ZeroRecordingSlot(), 0);
  relay_.Stop();
  // The row goes into the spool, but the drain cannot reach the server, so the row waits there and
  // the call counts as output.
  ProcessFinishedCall(r, ZeroRecordingSlot(), 0);
  EXPECT_EQ(Count("rozmowy"), "1");
  EXPECT_EQ(SqlSpoolCount(), 1u);
  ASSERT_TRUE(relay_.Start());
  // This call's drain takes the waiting row along with its own: 1 + 1 + 1 gives the 3 rows below
  // and an empty spool.
  ProcessFinishedCall(r, ZeroRecordingSlot(), 0);
  EXPECT_EQ(Count("rozmowy"), "3");
  EXPECT_EQ(SqlSpoolCount(), 0u);
  // The registers hold all three.
  EXPECT_EQ(regtest::ReadRecords(scope_.data / kMainRegisterName).size(), 3u);
  const auto events = Events();
  // Just the first and the last event are fixed, so further events between them do not fail the
  // test.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), "72");
  EXPECT_EQ(events.back(), "73");
}

}  // namespace
}  // namespace orv
