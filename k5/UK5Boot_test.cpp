// The boot loader dialogue, the flash dump and the memory card against the simulated recorder.
// Most cases go through the simulated USB driver, which answers inside the call, so time moves
// only when the link waits (on the manual clock); one update and one dump cross the serial cable.
#include "k5/UK5Boot.h"

#include <poll.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "tests/support/K5LinkFixture.h"
#include "k5/UK5Config.h"

namespace orv::test {
namespace {

// The instance number shows up in results as well: the dump file names below end in 3 because of
// it.
constexpr std::uint8_t kInst = 3;

// Answers boxes by caption and records them.
class ScriptedBoxes final : public MessageBoxUi {
 public:
  bool IsGuiThread() const override { return true; }
  // A caption without a scripted answer gets the request's own default result, so an empty map
  // stands for nobody at the screen.
  int ShowModal(const MessageBoxRequest& r) override {
    shown.push_back(r);
    const auto it = answers.find(r.caption);
    return it != answers.end() ? it->second : r.defaultResult;
  }
  // Posted boxes have no result to give back, but they land in the same list, so a test sees them
  // in order with the modal ones.
  void Post(const MessageBoxRequest& r) override { shown.push_back(r); }
  // Compares the whole text. Tests that know only part of a message search the entries of shown
  // themselves.
  bool Shown(const std::string& text) const {
    for (const auto& r : shown)
      if (r.text == text) return true;
    return false;
  }
  std::map<std::string, int> answers;
  std::vector<MessageBoxRequest> shown;
};

// Puts scripted boxes, a recorder with its boot loader enabled and a full-size image in a
// temporary folder around each test. The link kind and the clock are left to the test, which picks
// them first with UseUsb, UseSerial or UseTcp and a manual time call.
class K5Boot : public K5LinkFixture {
 protected:
  void SetUp() override {
    K5LinkFixture::SetUp();
    SetMessageBoxUi(&boxes_);
    sim_.Recorder().EnableBootLoader(true);
    // The maker's image is not ours to ship: the tests write one of their own beside them.
    image_.resize(kK5FirmwareSize);
    // The page number (i >> 7) is mixed in because i * 151 repeats every 256 bytes. Without it
    // pages 0 and 2 would be equal and a page flashed to the wrong address could pass; with it
    // their first bytes are 7 and 5.
    for (std::size_t i = 0; i < image_.size(); ++i)
      image_[i] = static_cast<std::uint8_t>((i * 151 + 7) ^ (i >> 7));
    WriteFile(firmwareDir_ / kK5FirmwareFile, image_.data(), image_.size());
    SetK5FirmwareFolder(firmwareDir_.path());
  }
  void TearDown() override {
    // The box handler points at a member of this fixture, so it is taken out before the fixture
    // goes away.
    SetMessageBoxUi(nullptr);
    K5LinkFixture::TearDown();
  }
  // The manual clock, with a short real pause where the link only sleeps, so that a peer on a
  // pseudo-terminal has time to answer a "read what arrived within 100 ms".
  void UseManualTimeWithPauses() {
    // The hook set below must come after this call, as it takes over the waiting while still
    // moving the manual clock.
    UseManualTime();
    SetLinkWaitHook([this](int fd, std::uint32_t ms) {
      waits_.push_back(ms);
      if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        // Data on the descriptor ends the wait at once with 1 and leaves the clock alone.
        // Otherwise the clock moves by the full ms although at most 50 ms of real time passed.
        if (::poll(&p, 1, static_cast<int>(ms < 50 ? ms : 50)) > 0) return 1;
      } else {
        // A plain sleep costs 20 ms of real time from 100 ms upwards and 1 ms below that, so a
        // 6000 ms wait still gives the simulator's thread a chance to run.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms >= 100 ? 20 : 1));
      }
      clock_->Advance(ms);
      return 0;
    });
  }
  peers::K5SimRecorder& Rec() { return sim_.Recorder(); }
  // Keeps the page lines in the order the recorder got them, repeats included, so retries can be
  // counted. The const_cast only reaches the recorder's log from a const method.
  std::vector<std::string> PageLines() const {
    std::vector<std::string> out;
    for (const auto& l : const_cast<K5Boot*>(this)->sim_.Recorder().BootLines())
      if (l.rfind("PAGE", 0) == 0) out.push_back(l);
    return out;
  }
  // Identity block 0 holds the version in bytes 0 to 7 and the serial from byte 8. A version
  // longer than 8 characters would be overwritten by the serial; a shorter one is padded with
  // zeros.
  void SetIdentity(const std::string& version, const std::string& serial) {
    std::array<std::uint8_t, 32> b{};
    std::copy(version.begin(), version.end(), b.begin());
    std::copy(serial.begin(), serial.end(), b.begin() + 8);
    Rec().SetIdentityBlock(0, b);
  }
  ScriptedBoxes boxes_;
  TempDir firmwareDir_;
  std::vector<std::uint8_t> image_;
};

TEST(K5BootLines, PageLineChecksumAndAnswers) {
  std::array<std::uint8_t, 128> page{};
  unsigned sum = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    // The values wrap after 16 bytes (0xFF, then 0x00), so the page covers high and low bytes and
    // both hex digits.
    page[i] = static_cast<std::uint8_t>(0xF0 + i);
    sum += page[i];
  }
  const std::string line = K5PageLine(1, page.data());
  // The line is PAGE, four address digits, two digits for each of the 128 bytes and a two-digit
  // checksum: 266 characters.
  ASSERT_EQ(line.size(), 4u + 4 + 256 + 2);
  EXPECT_EQ(line.substr(0, 8), "PAGE0080");
  EXPECT_EQ(line.substr(8, 6), "F0F1F2");
  char tail[3];
  // The checksum covers the two address bytes as well as the data. Here the data adds up to 10176,
  // and 0x00 + 0x80 makes it 10304, which leaves 64, so the line ends in 40.
  std::snprintf(tail, sizeof tail, "%02X", (0x00 + 0x80 + sum) % 256);
  EXPECT_EQ(line.substr(264), tail);
  // The address is the page number times 128: 123 * 128 = 15744 = 0x3D80.
  EXPECT_EQ(K5PageLine(123, page.data()).substr(0, 8), "PAGE3D80");

  struct Case {
    const char* name;
    std::string answer;
    bool ok;
  };
  // An answer counts when it is exactly four bytes long and starts with a capital OK. The last two
  // bytes are not looked at, which is why OKxx passes and a fifth byte fails.
  const Case cases[] = {{"ok", "OK\r\n", true},       {"ok and anything", "OKxx", true},
                        {"refused", "ER\r\n", false}, {"short", "OK\r", false},
                        {"long", "OK\r\n\r", false},  {"lower case", "ok\r\n", false}};
  for (const auto& c : cases)
    EXPECT_EQ(K5BootAccepted(reinterpret_cast<const std::uint8_t*>(c.answer.data()),
                             c.answer.size()),
              c.ok)
        << c.name;
}

TEST(K5BootLines, VersionsCompareByteWise) {
  struct Case {
    const char* version;
    bool lower;
  };
  // The comparison is by character, not by number: V10. is lower than V2.3 because '1' comes
  // before '2', and V4.2.07 is not lower because 'V' comes after 'K'. A version that is only the
  // beginning of the other one is lower too.
  const Case cases[] = {{"K5@ V2.1", true}, {"K5@ V2.3", false}, {"K5@ V3.0", false},
                        {"K5@ V10.", true}, {"V4.2.07 ", false}, {"K5@ V2", true}};
  for (const auto& c : cases) {
    ShortString<8> v;
    v.SetRaw(c.version);
    EXPECT_EQ(K5VersionLower(v, K5FirmwareVersion), c.lower) << c.version;
  }
}

// Follows one whole update: VERS, TEST, the PROG line, the pages, then BOOT. The image has 15872 /
// 128 = 124 pages, and pages 64 to 96 are left out, so 124 - 33 = 91 are sent.
TEST_F(K5Boot, UpdateSendsEveryPageButTheLoadersOwn) {
  UseUsb(kInst);
  UseManualTime();
  // The recorder has to be in its loader before the update starts, since the update sends its text
  // lines straight away and does not switch the recorder over.
  EXPECT_TRUE(K5EnterBootLoader(kInst));
  ASSERT_TRUE(Rec().InBootLoader());
  K5FirmwareUpdate(kInst, true);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5LinkOk);
  const auto lines = Rec().BootLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "VERS");
  EXPECT_EQ(lines[1], "TEST");
  EXPECT_EQ(lines[2], "PROGT7A93C5E");
  EXPECT_EQ(lines.back(), "BOOT");
  EXPECT_EQ(PageLines().size(), 91u);
  const auto pages = Rec().FlashedPages();
  ASSERT_EQ(pages.size(), 91u);
  const auto& image = image_;
  for (std::uint16_t p = 0; p < kK5FirmwarePages; ++p) {
    // Flashed pages are keyed by byte address, not by page number. The skipped range runs from
    // 0x2000 up to and including 0x307F.
    const auto it = pages.find(static_cast<std::uint16_t>(p * 128));
    if (p >= 64 && p <= 96) {
      EXPECT_EQ(it, pages.end()) << p;
      continue;
    }
    ASSERT_NE(it, pages.end()) << p;
    EXPECT_TRUE(std::equal(it->second.begin(), it->second.end(), image.begin() + p * 128)) << p;
  }
  EXPECT_TRUE(Rec().Booted());
  EXPECT_FALSE(K5UsbOpen(kInst));  // CloseAfter
  // The text lines start with the driver's text chunk.
  EXPECT_GT(sim_.UsbRequests(kK5UsbFirstTextChunk), 90);
}

TEST_F(K5Boot, UpdateOverTheSerialCable) {
  UseSerial(kInst);
  UseManualTimeWithPauses();
  Rec().SetBootLoader(true);
  // With false for the closing argument the port has to stay open after BOOT, which the last check
  // of this test confirms.
  K5FirmwareUpdate(kInst, false);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5LinkOk);
  EXPECT_EQ(Rec().FlashedPages().size(), 91u);
  // BOOT has no answer: give the simulator's thread a moment to take it.
  for (int i = 0; i < 100 && !Rec().Booted(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(Rec().Booted());
  EXPECT_TRUE(K5ComOpen(kInst));
}

// Covers both sides of the limit: three refusals are absorbed by repeating the page, while ten in
// a row use up its tries and end the update.
TEST_F(K5Boot, RefusedPagesAreRetriedUpToTenTimes) {
  UseUsb(kInst);
  UseManualTime();
  Rec().SetBootLoader(true);
  Rec().RefusePages(3);
  K5FirmwareUpdate(kInst, false);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5LinkOk);
  const auto lines = PageLines();
  ASSERT_EQ(lines.size(), 94u);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(lines[i], lines[0]);  // the same page again
  EXPECT_NE(lines[4], lines[0]);

  struct Case {
    const char* name;
    bool silent;
  };
  for (const Case c : {Case{"refused", false}, Case{"unanswered", true}}) {
    // The update before this one ended with BOOT, so the recorder is put back into its loader for
    // each case.
    Rec().SetBootLoader(true);
    // The count is taken as a difference because page lines of earlier updates may still be in the
    // log.
    const std::size_t before = PageLines().size();
    Rec().RefusePages(10, c.silent);
    K5FirmwareUpdate(kInst, false);
    EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrBootPage) << c.name;
    EXPECT_EQ(PageLines().size() - before, 10u) << c.name;
    EXPECT_TRUE(Rec().InBootLoader()) << c.name;  // no BOOT
  }
}

TEST_F(K5Boot, LoaderThatDoesNotAnswerEndsTheUpdateEarly) {
  UseUsb(kInst);
  UseManualTime();
  // A VERS answer of 9 bytes: nothing further is sent.
  Rec().SetBootLoader(true);
  Rec().SetVersAnswer("K5BOOT1.0");
  K5FirmwareUpdate(kInst, false);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrBootAnswer);
  EXPECT_EQ(Rec().BootLines(), std::vector<std::string>{"VERS"});

  // A recorder that is not in its boot loader ignores the lines.
  Rec().SetBootLoader(false);
  // The answer now has ten bytes, the VERS length that the first part fell short of, so only the
  // recorder's state can make this update fail.
  Rec().SetVersAnswer("K5BOOT1.0\r");
  K5FirmwareUpdate(kInst, false);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrBootAnswer);

  // The file source has no link: the dialogue fails at its first answer.
  SetKind(kInst, kLinkFile);
  K5FirmwareUpdate(kInst, false);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrBootAnswer);
}

// The full path with a willing operator: read the identity, ask, enter the loader, flash, wait for
// the restart, report, and read the identity again.
TEST_F(K5Boot, CheckFirmwareOffersTheUpdateToAnOldRecorder) {
  UseUsb(kInst);
  UseManualTime();
  SetIdentity("K5@ V2.1", "SN000042");
  boxes_.answers = {{"Ostrzeżenie", kIdYes}, {"Informacja", kIdOk}};
  ShortString<8> version, serial;
  EXPECT_TRUE(K5CheckFirmware(kInst, version, serial));
  EXPECT_EQ(version.Raw(), "K5@ V2.1");  // read again after the restart
  EXPECT_EQ(serial.Raw(), "SN000042");
  EXPECT_TRUE(Rec().Booted());
  EXPECT_EQ(Rec().FlashedPages().size(), 91u);
  ASSERT_GE(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[0].caption, "Ostrzeżenie");
  // rfind with position 0 tests the start of the text only, so the message must open with the
  // version that was found. The offered version is searched for separately.
  EXPECT_EQ(boxes_.shown[0].text.rfind(
                "Wykryto starą wersję oprogramowania rejestratora \"K5@ V2.1\".\r\n", 0),
            0u);
  EXPECT_NE(boxes_.shown[0].text.find("do wersji \"K5@ V2.3\" ?"), std::string::npos);
  EXPECT_TRUE(boxes_.Shown("Oprogramowanie rejestratora zostało zaktualizowane."));
  // 1 s after entering the loader, 6 s before the identity is read again.
  EXPECT_NE(std::find(waits_.begin(), waits_.end(), 1000u), waits_.end());
  EXPECT_NE(std::find(waits_.begin(), waits_.end(), 6000u), waits_.end());
}

// Each case has to end with a true result, the serial filled in and no boot loader command sent.
// In the last one no box has a scripted answer, so the box's default result must decline the
// update.
TEST_F(K5Boot, CheckFirmwareWithoutAnUpdate) {
  UseUsb(kInst);
  UseManualTime();
  ShortString<8> version, serial;
  struct Case {
    const char* name;
    std::string version;
    std::uint8_t kind;
    std::map<std::string, int> answers;
  };
  const Case cases[] = {
      {"current", "K5@ V2.3", kLinkUsb, {}},
      {"newer", "V4.2.07 ", kLinkUsb, {}},
      {"never reported", std::string(8, '\0'), kLinkUsb, {}},
      {"operator says no", "K5@ V2.0", kLinkUsb, {{"Ostrzeżenie", kIdNo}}},
      {"no operator", "K5@ V2.0", kLinkUsb, {}},
  };
  for (const auto& c : cases) {
    SetIdentity(c.version, "SN000001");
    boxes_.answers = c.answers;
    EXPECT_TRUE(K5CheckFirmware(kInst, version, serial)) << c.name;
    EXPECT_EQ(serial.Raw(), "SN000001") << c.name;
    EXPECT_EQ(Rec().CountCommand(kK5CmdBootLoader), 0) << c.name;
  }
  // Refused while the recorder streams.
  Rej(kInst).Smdr = 1;
  EXPECT_FALSE(K5CheckFirmware(kInst, version, serial));
  // The loop above left a version in this variable, so a length of zero proves that the refusal
  // clears its output and does not merely return early.
  EXPECT_EQ(version.Length(), 0u);
}

// Over TCP a Yes to the warning is not enough; a second box has to be confirmed too. A No there
// leaves the recorder alone, and the check still returns true because the identity was read.
TEST_F(K5Boot, CheckFirmwareOverTheNetworkAsksFirst) {
  UseTcp(kInst);
  UseManualTime();
  SetIdentity("K5@ V2.1", "SN000042");
  boxes_.answers = {{"Ostrzeżenie", kIdYes}, {"Pytanie", kIdNo}};
  ShortString<8> version, serial;
  EXPECT_TRUE(K5CheckFirmware(kInst, version, serial));
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].caption, "Pytanie");
  EXPECT_EQ(Rec().BootLines().size(), 0u);
}

// The image must have exactly the right size. A missing file, one byte too few and one byte too
// many are each refused, both at the offer and by the update itself.
TEST_F(K5Boot, WithoutAWholeImageNoUpdateIsOfferedOrSent) {
  UseUsb(kInst);
  UseManualTime();
  SetIdentity("K5@ V2.1", "SN000042");
  boxes_.answers = {{"Ostrzeżenie", kIdYes}, {"Informacja", kIdOk}};
  const std::string path = firmwareDir_ / kK5FirmwareFile;
  EXPECT_EQ(K5FirmwareImagePath(), path);
  struct Case {
    const char* name;
    std::size_t size;  // 0: no file
    const char* why;
  } const cases[] = {
      {"missing", 0, "brak pliku obrazu"},
      {"one byte short", kK5FirmwareSize - 1, "ma 15871 bajtów zamiast 15872"},
      {"one byte long", kK5FirmwareSize + 1, "ma 15873 bajtów zamiast 15872"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.size != 0) {
      const std::vector<std::uint8_t> bytes(c.size, 0x5A);
      WriteFile(path, bytes.data(), bytes.size());
    }
    // Starts each case with an empty journal, so that the line count below belongs to this case
    // alone.
    std::filesystem::remove(dir_ / kOvlJournalName);
    // As for a recorder that is up to date, asked twice: no box, no boot loader, one journal line.
    ShortString<8> version, serial;
    // The second check must not log the same reason again. A new reason in the next case has to be
    // logged, so the memory of what was logged cannot be a simple once-only flag.
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(K5CheckFirmware(kInst, version, serial));
      EXPECT_EQ(version.Raw(), "K5@ V2.1");
    }
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Rec().CountCommand(kK5CmdBootLoader), 0);
    const std::string journal = ReadText(dir_ / kOvlJournalName);
    EXPECT_NE(journal.find(ToAnsi(c.why)), std::string::npos) << journal;  // Windows-1250
    // The first and the last line end are the same one, so there is no second line. This would
    // also hold for an empty journal, which the search before it rules out.
    EXPECT_EQ(journal.find('\n'), journal.rfind('\n')) << journal;  // one line
    // The update itself refuses, and nothing reaches the recorder.
    Rec().SetBootLoader(true);
    K5FirmwareUpdate(kInst, true);
    EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrNoFirmware);
    EXPECT_TRUE(Rec().BootLines().empty());
    Rec().SetBootLoader(false);
  }
  // The image back in place: the update is offered and sent.
  WriteFile(path, image_.data(), image_.size());
  // The same instance recovers without a restart once the file is whole again, so the image is
  // looked up anew at each check.
  ShortString<8> version, serial;
  EXPECT_TRUE(K5CheckFirmware(kInst, version, serial));
  EXPECT_EQ(Rec().FlashedPages().size(), 91u);
}

TEST_F(K5Boot, FailedUpdateOffersToRepeat) {
  UseUsb(kInst);
  UseManualTime();
  SetIdentity("K5@ V2.1", "SN000042");
  // The first try fails at page 0; the operator presses OK and the second try succeeds.
  Rec().RefusePages(10);
  boxes_.answers = {{"Ostrzeżenie", kIdYes}, {"Błąd", kIdOk}, {"Informacja", kIdOk}};
  ShortString<8> version, serial;
  EXPECT_TRUE(K5CheckFirmware(kInst, version, serial));
  int errors = 0;
  for (const auto& b : boxes_.shown) errors += b.caption == "Błąd";
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(Rec().Booted());
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5LinkOk);
}

TEST_F(K5Boot, FlashDumpFileNameAndContent) {
  UseUsb(kInst);
  UseManualTime();
  clock_->Set(EncodeDateTime(2024, 3, 5, 14, 7, 31));
  // The name stops at the minute, so the 31 seconds are missing from it, and ends with the
  // instance number. Instance 0 gives N, and 9, which is no instance, gives an empty name.
  EXPECT_EQ(K5DumpFileName(kInst), "Dump_2024_03_05_14_07_3.K5DD");
  EXPECT_EQ(K5DumpFileName(0), "Dump_2024_03_05_14_07_N.K5DD");
  EXPECT_EQ(K5DumpFileName(9), "");

  std::vector<std::uint8_t> flash(3000);
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>(i * 13 + 1);
  Rec().SetFlash(flash);
  K5FlashDump(kInst, true);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5LinkOk);
  EXPECT_EQ(ReadFile(dir_ / "Dump_2024_03_05_14_07_3.K5DD"), flash);
  const auto reqs = Rec().Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The last byte is the low byte of the sum of the others plus a starting 0x55: 0x55 + 0xD5 +
  // 0x7D = 0x1A7, which leaves 0xA7. One request brings the whole flash.
  EXPECT_EQ(reqs[0], Bytes({0xD5, 0x00, 0x7D, 0x00, 0x00, 0xA7}));
  EXPECT_FALSE(K5UsbOpen(kInst));
  EXPECT_NE(std::find(waits_.begin(), waits_.end(), kK5DumpAfterWaitMs), waits_.end());
}

TEST_F(K5Boot, FlashDumpOverTheSerialCable) {
  UseSerial(kInst);
  UseManualTimeWithPauses();
  std::vector<std::uint8_t> flash(6000);
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>(i ^ 0x5A);
  Rec().SetFlash(flash);
  const std::string name = K5DumpFileName(kInst);  // the clock moves on during the dump
  K5FlashDump(kInst, false);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5LinkOk);
  EXPECT_EQ(ReadFile(dir_ / name), flash);
  EXPECT_TRUE(K5ComOpen(kInst));
}

// The error tells where the dump stopped: with no USB driver the link cannot be opened, while the
// file source gets as far as the sending step. Neither leaves a dump file behind.
TEST_F(K5Boot, FlashDumpWithoutALink) {
  UseManualTime();
  SetKind(kInst, kLinkUsb);  // no driver registered
  K5FlashDump(kInst, true);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrOpen);
  SetKind(kInst, kLinkFile);
  K5FlashDump(kInst, true);
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrSend);
  EXPECT_FALSE(std::filesystem::exists(dir_ / K5DumpFileName(kInst)));
}

// ---- Memory card

TEST(K5MemFrames, RequestAndDataSum) {
  std::uint8_t f[10];
  // The address goes out high byte first in bytes 4 to 7. The checksum starts from 0x55, which is
  // not part of the frame: here the sum is 476, so the last byte is 0xDC.
  BuildK5MemFrame(kK5MemOpRead, 0x01020304, 0x44, f);
  EXPECT_EQ(std::vector<std::uint8_t>(f, f + 10),
            Bytes({0xD5, 0, 0x60, 4, 1, 2, 3, 4, 0x44,
                   (0x55 + 0xD5 + 0x60 + 4 + 1 + 2 + 3 + 4 + 0x44) & 0xFF}));
  BuildK5MemFrame(kK5MemOpWrite, 545, 0, f);
  EXPECT_EQ(f[2], 0x50);
  // Block 545 is 0x221, so the two low address bytes are 0x02 and 0x21.
  EXPECT_EQ(f[6], 0x02);
  EXPECT_EQ(f[7], 0x21);
  std::array<std::uint8_t, 512> block{};
  // The data sum starts at 0x5555, not at zero, so a block of zeros has a sum that is not zero. It
  // is kept to 16 bits: for 512 bytes of 0xFF, 21845 + 130560 = 152405 leaves 21333.
  EXPECT_EQ(K5MemDataSum(block.data()), 0x5555);
  block.fill(0xFF);
  EXPECT_EQ(K5MemDataSum(block.data()), (0x5555 + 512 * 255) % 65536);
}

TEST(K5MemFrames, CardSpaceFromTheHeader) {
  struct Case {
    const char* name;
    std::uint32_t al, st, wr;
    int result;
    std::uint32_t used, free;
  };
  // One block holds 16 records. In the first case (1600 - 1505) * 16 = 1520 are used and (7000 -
  // 1600) * 16 = 86400 are free. The start must be 1505 and the write position must lie between
  // the start and the size, both ends allowed.
  const Case cases[] = {
      {"in use", 7000, 1505, 1600, 1, 1520, 86400},
      {"fresh", 7000, 1505, 1505, 1, 0, 87920},
      {"full", 7000, 1505, 7000, 1, 87920, 0},
      {"no size", 0, 1505, 1505, 0, 0, 0},
      {"other first block", 7000, 1504, 1600, 0, 0, 0},
      {"write before the start", 7000, 1505, 1504, 0, 0, 0},
      {"write past the end", 7000, 1505, 7001, 0, 0, 0},
      {"high byte ignored", 0x01001B58, 0x020005E1, 0x03000640, 1, 1520, 86400},
  };
  for (const auto& c : cases) {
    std::array<std::uint8_t, 512> b{};
    for (int i = 0; i < 4; ++i) {
      b[8 + i] = static_cast<std::uint8_t>(c.al >> (8 * i));
      b[12 + i] = static_cast<std::uint8_t>(c.st >> (8 * i));
      b[16 + i] = static_cast<std::uint8_t>(c.wr >> (8 * i));
    }
    // Both start at 1, so a rejected header passes only if the function sets them to zero.
    std::uint32_t freeRecs = 1, used = 1;
    EXPECT_EQ(K5CardSpaceFromHeader(b.data(), freeRecs, used), c.result) << c.name;
    EXPECT_EQ(used, c.used) << c.name;
    EXPECT_EQ(freeRecs, c.free) << c.name;
  }
}

TEST_F(K5Boot, MemoryBlockReadWriteAndFailures) {
  UseUsb(kInst);
  UseManualTime();
  std::vector<std::uint8_t> data(512);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 3);
  ASSERT_TRUE(K5MemBlockIo(kInst, kK5MemOpWrite, 77, data.data(), nullptr, false));
  EXPECT_EQ(Rec().CardBlock(77), data);
  // Filled with a value that differs from the data, so a read that leaves the buffer untouched
  // cannot pass.
  std::vector<std::uint8_t> back(512, 0xEE);
  ASSERT_TRUE(K5MemBlockIo(kInst, kK5MemOpRead, 77, nullptr, back.data(), false));
  EXPECT_EQ(back, data);

  // A refused read fails with -20 at once: one request only, however many tries.
  Rec().ClearRequests();
  Rec().SetCardFault(peers::K5SimRecorder::CardFault::Refuse, 5);
  // Ten tries are allowed and five faults are armed, yet the count below is 1: a refusal is final,
  // unlike the failures that follow.
  EXPECT_FALSE(K5MemBlockIoRetry(kInst, 10, kK5MemOpRead, 77, nullptr, back.data(), false));
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrMemNak);
  EXPECT_EQ(Rec().CountCommand(kK5MemRead), 1);
  Rec().SetCardFault(peers::K5SimRecorder::CardFault::None, 0);

  struct Case {
    const char* name;
    peers::K5SimRecorder::CardFault fault;
    std::int32_t code;
  };
  const Case cases[] = {
      {"data sum", peers::K5SimRecorder::CardFault::BadSum, kK5ErrMemSum},
      {"acknowledgement byte", peers::K5SimRecorder::CardFault::BadAckByte, kK5ErrMemAck},
      {"silent", peers::K5SimRecorder::CardFault::Drop, kK5ErrReply},
  };
  for (const auto& c : cases) {
    // One fault is armed per case and used up by a single exchange, so each case starts clean and
    // must give its own error code.
    Rec().SetCardFault(c.fault, 1);
    EXPECT_FALSE(K5MemBlockIo(kInst, kK5MemOpWrite, 78, data.data(), nullptr, false)) << c.name;
    EXPECT_EQ(K5GetLinkStatus(kInst), c.code) << c.name;
  }
  // The retry waits 2 s before each further write and succeeds on the second attempt.
  waits_.clear();
  // The first write spends the fault and the second one goes through. Clearing the waits before
  // this is what ties the 2 s pause to this call.
  Rec().SetCardFault(peers::K5SimRecorder::CardFault::BadSum, 1);
  EXPECT_TRUE(K5MemBlockIoRetry(kInst, 3, kK5MemOpWrite, 79, data.data(), nullptr, false));
  EXPECT_NE(std::find(waits_.begin(), waits_.end(), kK5MemRetryWaitMs), waits_.end());
  EXPECT_EQ(Rec().CardBlock(79), data);
}

// Adds what the card tests need: a card size in the configuration image and a template to write.
class K5Card : public K5Boot {
 protected:
  // Block 132 is read first and written back whole, so its other bytes stay. The size is stored
  // high byte first, 7000 as 00 1B 58, while the card's own header stores it low byte first.
  void SetCardSize(std::uint32_t blocks) {
    std::uint8_t b[32] = {};
    ASSERT_TRUE(K5ReadImageBlock(kInst, 132, b));
    b[16] = static_cast<std::uint8_t>(blocks >> 16);
    b[17] = static_cast<std::uint8_t>(blocks >> 8);
    b[18] = static_cast<std::uint8_t>(blocks);
    ASSERT_TRUE(K5WriteImageBlock(kInst, 132, b));
  }
  std::vector<std::uint8_t> Template(std::size_t size) {
    std::vector<std::uint8_t> t(size);
    // Adding the block number makes neighbouring blocks differ, so a block written one place off
    // is noticed. Block 1 starts with 1, block 2 with 2.
    for (std::size_t i = 0; i < size; ++i) t[i] = static_cast<std::uint8_t>(i / 512 + i);
    return t;
  }
};

TEST_F(K5Card, FormatWritesTheTemplateWithThePatchedHeader) {
  UseTcp(kInst);
  UseManualTime();
  // The size must be set before formatting, because the formatter puts it into the header of the
  // card.
  SetCardSize(7000);
  const auto t = Template(kK5CardTemplateSize);
  WriteFile(dir_ / "K5ATCD.BIN", t.data(), t.size());
  ASSERT_TRUE(K5FormatCard(kInst));
  const auto order = Rec().CardWriteOrder();
  ASSERT_EQ(order.size(), 1505u);
  // The order matters as much as the content: blocks go out from 0 to 1504 without gaps or
  // repeats.
  for (std::uint32_t b = 0; b < 1505; ++b) ASSERT_EQ(order[b], b);
  for (std::uint32_t b : {0u, 1u, 544u, 546u, 1504u})
    EXPECT_EQ(Rec().CardBlock(b), std::vector<std::uint8_t>(t.begin() + b * 512,
                                                           t.begin() + (b + 1) * 512))
        << b;
  const auto header = Rec().CardBlock(545);
  std::vector<std::uint8_t> expected(t.begin() + 545 * 512, t.begin() + 546 * 512);
  // Three fields of four bytes, low byte first: the size 7000 (0x1B58), then the first block and
  // the write position, both 1505 (0x05E1). Equal positions mean an empty card, hence the zero
  // used records below.
  const auto patch = Bytes({0x58, 0x1B, 0x00, 0x00, 0xE1, 0x05, 0, 0, 0xE1, 0x05, 0, 0});
  std::copy(patch.begin(), patch.end(), expected.begin() + 8);
  EXPECT_EQ(header, expected);  // Id and everything past the fields as in the template

  std::uint32_t freeRecs = 0, used = 0;
  EXPECT_EQ(K5CardSpace(kInst, freeRecs, used), 1);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(freeRecs, (7000u - 1505u) * 16u);
}

TEST_F(K5Card, TemplateOfTheWrongSizeWritesNothing) {
  UseUsb(kInst);
  UseManualTime();
  // Each wrong size gives exactly one box. The request count at the end covers the whole test, so
  // the file has to be checked before the first exchange.
  for (std::size_t size : {kK5CardTemplateSize - 1, kK5CardTemplateSize + 1, std::size_t{0}}) {
    const auto t = Template(size);
    WriteFile(dir_ / "K5ATCD.BIN", t.data(), t.size());
    boxes_.shown.clear();
    EXPECT_FALSE(K5FormatCard(kInst)) << size;
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "Błąd dostępu do pliku obrazu.");
    EXPECT_EQ(boxes_.shown[0].caption, "Błąd");
  }
  std::filesystem::remove(dir_ / "K5ATCD.BIN");
  EXPECT_FALSE(K5FormatCard(kInst));
  EXPECT_EQ(Rec().Requests().size(), 0u);
}

TEST_F(K5Card, FormatStopsAtTheFirstBlockThatFails) {
  UseUsb(kInst);
  UseManualTime();
  const auto t = Template(kK5CardTemplateSize);
  WriteFile(dir_ / "K5ATCD.BIN", t.data(), t.size());
  Rec().SetCardFault(peers::K5SimRecorder::CardFault::Refuse, 1);
  EXPECT_FALSE(K5FormatCard(kInst));
  EXPECT_TRUE(boxes_.Shown("Błąd formatowania karty pamięci."));
  // The refused block is the very first one, so nothing may have reached the card.
  EXPECT_EQ(Rec().CardWrites(), 0u);
  // Refused while the recorder streams.
  Rej(kInst).Smdr = 1;
  EXPECT_FALSE(K5FormatCard(kInst));
}

TEST_F(K5Card, SpaceOfASoundADamagedAndAnUnreadableCard) {
  UseUsb(kInst);
  UseManualTime();
  std::vector<std::uint8_t> header(512, 0);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(8, 7000);
  put(12, 1505);
  put(16, 1600);
  Rec().SetCardBlock(545, header);
  std::uint32_t freeRecs = 0, used = 0;
  EXPECT_EQ(K5CardSpace(kInst, freeRecs, used), 1);
  EXPECT_EQ(used, 1520u);
  EXPECT_EQ(freeRecs, 86400u);

  put(16, 7001);
  // The write position is now one block past the size. That gives 0 with a box, as opposed to -1
  // for a card that could not be read at all.
  Rec().SetCardBlock(545, header);
  EXPECT_EQ(K5CardSpace(kInst, freeRecs, used), 0);
  EXPECT_TRUE(boxes_.Shown("Błąd systemu plików karty."));
  EXPECT_EQ(used, 0u);

  // A hundred lost answers outlast the retries, so the read really fails and does not recover on a
  // later try.
  Rec().SetCardFault(peers::K5SimRecorder::CardFault::Drop, 100);
  EXPECT_EQ(K5CardSpace(kInst, freeRecs, used), -1);
  Rec().SetCardFault(peers::K5SimRecorder::CardFault::None, 0);
  Rej(kInst).Smdr = 1;
  EXPECT_EQ(K5CardSpace(kInst, freeRecs, used), -1);
}

// The name and the card id share a byte of block 132, and the name keeps only letters and digits:
// the dash and the byte 0x02 drop out of it, which leaves SD2G.
TEST_F(K5Card, NameAndInfoFromTheImage) {
  std::uint8_t b[32] = {};
  b[0] = 0x80;
  const char name[] = "SD-2G\x01";
  std::copy(name, name + 6, b + 1);
  const std::uint8_t id[7] = {0x02, 0x54, 0x4D, 0x53, 0x41, 0x30, 0x32};
  std::copy(id, id + 7, b + 6);  // byte 4230 is both the last name byte and the first id byte
  b[13] = 0xC0;
  b[14] = 0x09;
  b[15] = 0x2A;
  ASSERT_TRUE(K5WriteImageBlock(kInst, 132, b));
  EXPECT_EQ(K5CardName(kInst), "SD2G");
  EXPECT_EQ(K5CardInfo(kInst), "02544D53413032, part_rd, part_wr, rd_s_size=512B, wr_s_size=1024B");
  b[0] = 0x00;
  // Going from 0xC0 to 0x40 removes part_rd only, so the top bit stands for it and the next one
  // for part_wr. Clearing byte 0 empties the name but leaves the info line as it was.
  b[13] = 0x40;
  ASSERT_TRUE(K5WriteImageBlock(kInst, 132, b));
  EXPECT_EQ(K5CardName(kInst), "");
  EXPECT_EQ(K5CardInfo(kInst), "02544D53413032, part_wr, rd_s_size=512B, wr_s_size=1024B");
  // The function returns the character itself or 0, not a plain yes or no. Letters outside ASCII
  // count as no match.
  EXPECT_EQ(K5IsAlnum('z'), 'z');
  EXPECT_EQ(K5IsAlnum('-'), 0);
  EXPECT_EQ(K5IsAlnum(static_cast<char>(0xB9)), 0);  // ą
  EXPECT_EQ(K5CardName(9), "");
}

}  // namespace
}  // namespace orv::test
