// The configuration read, write and communication test of the K5 setup dialog against the
// simulated recorder (pseudo-terminal, USB, and a loop link where replies must fail), checked in
// the recorder's frame log, the panel, the boxes and the journal.
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "k5/UK5Config.h"
#include "tests/support/K5SetupTestKit.h"

namespace orv::test {
namespace {

class K5SetupIo : public K5SetupTest {};

constexpr std::uint8_t kRead = 0x20;
constexpr std::uint8_t kWrite = 0x10;
constexpr std::uint8_t kStatus = 0x21;
constexpr std::uint8_t kIdentity = 0x22;
constexpr std::uint8_t kBeepOn = 0x71;
constexpr std::uint8_t kBeepOff = 0x70;
constexpr std::uint8_t kStreamOff = 0x74;

const QString kReadError = QStringLiteral(
    "Błąd odczytu konfiguracji z rejestratora. Przywrócono ostatnią zapamiętaną konfigurację z "
    "pliku.");

std::array<std::uint8_t, 32> BufferBlock(std::uint32_t capacity, std::uint32_t used,
                                         std::uint32_t sinceLast, std::uint32_t recorderTime) {
  std::array<std::uint8_t, 32> b{};
  auto put = [&](std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
  };
  put(0, capacity);
  put(12, capacity - used);
  put(16, used);
  put(24, sinceLast);
  put(28, recorderTime);
  return b;
}

void SetAlarmLevel(std::vector<std::uint8_t>& image, std::uint32_t level) {
  image[4128] = static_cast<std::uint8_t>(level >> 24);
  image[4129] = static_cast<std::uint8_t>(level >> 16);
  image[4130] = static_cast<std::uint8_t>(level >> 8);
  image[4131] = static_cast<std::uint8_t>(level);
}

TEST_F(K5SetupIo, AFullReadFillsThePanelAndTakesTheRecordersImage) {
  RecorderOnUsb();
  clock_->Set(EncodeDateTime(2021, 3, 4, 5, 6, 7));
  auto& rec = sim_.Recorder();
  rec.SetStatusBlock(0, BufferBlock(1234567, 4567, 36610, 99999));
  std::array<std::uint8_t, 32> equipment{};
  equipment[0] = 0;     // 256 ports
  equipment[1] = 0x08;  // a modem
  rec.SetIdentityBlock(1, equipment);
  std::vector<std::uint8_t> image = rec.Image();
  SetAlarmLevel(image, 617284);  // 50 % of the capacity
  rec.SetImage(image);
  TK5Inst& d = Open();
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));

  EXPECT_EQ(d.Par[0]->text(), QStringLiteral("1'234'567"));
  EXPECT_EQ(d.Par[1]->text(), QStringLiteral("1'230'000"));
  EXPECT_EQ(d.Par[2]->text(), QStringLiteral("4'567"));
  EXPECT_EQ(d.Par[3]->text(), QStringLiteral("50%"));
  EXPECT_EQ(d.Par[4]->text(), QStringLiteral("2021-03-04"));
  EXPECT_EQ(d.Par[5]->text(), QStringLiteral("05:06'07"));
  EXPECT_EQ(d.Par[6]->text(), QStringLiteral("K5000123"));
  EXPECT_EQ(d.Par[7]->text(), QStringLiteral("V4.2.07 "));
  EXPECT_EQ(d.Par[8]->text(), QStringLiteral("256"));
  // 3,661 s before the reading.
  EXPECT_EQ(d.Last[0]->text(), QStringLiteral("1:01'01\""));
  EXPECT_EQ(d.Last[1]->text(), QStringLiteral("2021-03-04"));
  EXPECT_EQ(d.Last[2]->text(), QStringLiteral("04:05'06"));
  EXPECT_FALSE(d.ImgModemRej->isHidden()) << "a USB cable shows the recorder's modem";

  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(0, std::memcmp(k.RBuf.Bytes, image.data(), image.size()));
  EXPECT_EQ(0, std::memcmp(d.KonfigRd->RBuf.Bytes, image.data(), image.size()));
  EXPECT_TRUE(d.KonfigTst);
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  EXPECT_EQ(CountCommand(kStatus, 0), 1);
  EXPECT_EQ(BlocksOf(kIdentity), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(CountCommand(kRead), 144);
  EXPECT_TRUE(boxes->Shown().empty());
  SaveScreenshot(&d, QStringLiteral("TK5Inst"), QStringLiteral("read"));

  // Equal counters: no record known.
  rec.SetStatusBlock(0, BufferBlock(8000, 0, 777, 777));
  ASSERT_TRUE(d.Konfiguracja_Odczyt(true, false));
  for (QLabel* l : d.Last) EXPECT_EQ(l->text(), QStringLiteral("?"));
}

TEST_F(K5SetupIo, AlarmIsRoundedHalvesToEvenAndDashesWithoutACapacity) {
  const struct {
    std::uint32_t level;
    const char* capacity;
    const char* shown;
  } cases[] = {
      {100, "8'000", "1%"},   {200, "8'000", "2%"},  {280, "8'000", "4%"},  {4000, "8'000", "50%"},
      {39, "8'000", "--"},    {0, "8'000", "--"},    {5, "0", "--"},        {5, "", "--"},
      {5, "12a", "--"},       {8000, "8'000", "100%"}, {1, "100", "1%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(K5AlarmText(c.level, QString::fromUtf8(c.capacity)), QString::fromUtf8(c.shown))
        << c.level << " of " << c.capacity;
}

TEST_F(K5SetupIo, AChangesOnlyReadTakesBlocks130To132AndLeavesTheEditsAlone) {
  RecorderOnUsb();
  TK5Inst& d = Open();
  ASSERT_TRUE(K5SetPortId(kInst, 0, "EDIT01"));
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, true));
  EXPECT_EQ(BlocksOf(kRead), (std::vector<int>{130, 131, 132}));
  EXPECT_EQ(CountCommand(kStatus), 0);
  const std::vector<std::uint8_t> image = sim_.Recorder().Image();
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(0, std::memcmp(k.RBuf.Bytes + 130 * 32, image.data() + 130 * 32, 96));
  EXPECT_EQ(K5GetPortId(kInst, 0), "EDIT01") << "a refresh of three blocks keeps other edits";
  EXPECT_FALSE(d.KonfigTst) << "untouched by a changes-only read";
  EXPECT_TRUE(d.Zastosuj->isEnabled());
}

TEST_F(K5SetupIo, AFailureAfterEquipmentKeepsWhatWasShownReportsAndJournals) {
  RecorderOnLoop();
  // Status, version and the four equipment blocks pass; block 10 of the image fails all its
  // tries, and the stream switch that follows passes.
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 10, 6 + 10);
  TK5Inst& d = Open();
  ASSERT_TRUE(K5SetPortId(kInst, 1, "KEEP"));
  EXPECT_FALSE(d.Konfiguracja_Odczyt(false, false));

  EXPECT_EQ(d.Par[0]->text(), QStringLiteral("8'000"));
  EXPECT_EQ(d.Par[7]->text(), QStringLiteral("V4.2.07 "));
  EXPECT_EQ(d.Par[8]->text(), QStringLiteral("32"));
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, kReadError);
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Błąd"));
  EXPECT_EQ(boxes->Shown()[0].Icon(), kMbIconError);
  EXPECT_NE(Journal().find("Błąd odczytu konfiguracji z rejestratora K5"), std::string::npos);
  EXPECT_EQ(CountCommand(kStreamOff), 1);
  EXPECT_FALSE(d.KonfigTst);
  EXPECT_TRUE(d.Zastosuj->isEnabled());
  EXPECT_EQ(K5GetPortId(kInst, 1), "KEEP");
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(0, std::memcmp(k.RBuf.Bytes, d.KonfigRd->RBuf.Bytes, sizeof k.RBuf.Bytes));
  EXPECT_EQ(d.StatusText(), QString());
  EXPECT_EQ(d.ImgTest->State(), kK5ImageIdle);
}

TEST_F(K5SetupIo, AConnectionThatFailsReportsWithoutSwitchingTheStream) {
  TK5Inst& d = Open();  // COM3 leads nowhere
  EXPECT_FALSE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_EQ(BoxTexts(), std::vector<QString>{kReadError});
  EXPECT_TRUE(sim_.Recorder().Requests().empty());
}

TEST_F(K5SetupIo, FileAndLumoInstancesExchangeNothing) {
  SetRec([](TK5InstRec& r) {
    r.LinkKind = kLinkFile;
    r.Konfig.Port[7].PortPlan = 5;
  });
  TK5Inst& d = Open();
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(0, std::memcmp(&k, d.KonfigRd.get(), sizeof k));
  EXPECT_TRUE(d.KonfigTst);
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  ASSERT_TRUE(K5SetPortId(kInst, 2, "NEW"));
  ASSERT_TRUE(d.Konfiguracja_Zapis());
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(0, std::memcmp(d.KonfigRd->RBuf.Bytes, k.RBuf.Bytes, sizeof k.RBuf.Bytes))
      << "the image went into KonfigRd";
  EXPECT_NE(Journal().find("Programowanie rejestratora K5"), std::string::npos);
  EXPECT_TRUE(sim_.Recorder().Requests().empty());
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(K5SetupIo, MemoryCardInstancesReadFalseAndWriteTrueSilently) {
  SetRec([](TK5InstRec& r) { r.LinkKind = kLinkCard; });
  TK5Inst& d = Open();
  EXPECT_FALSE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_TRUE(d.Konfiguracja_Zapis());
  EXPECT_TRUE(boxes->Shown().empty());
  EXPECT_EQ(Journal(), "");
  EXPECT_EQ(d.StatusText(), QString());
}

TEST_F(K5SetupIo, AModemRecorderWithAnotherPasswordIsRefusedBeforeAnythingElse) {
  RecorderOnLoop(kInst, true);
  std::vector<std::uint8_t> image = sim_.Recorder().Image();
  std::memcpy(image.data() + 4328, "ABCDEFGH", 8);
  sim_.Recorder().SetImage(image);
  ASSERT_TRUE(K5SetModemPassword(kInst, "12345678"));
  TK5Inst& d = Open();
  EXPECT_FALSE(d.Konfiguracja_Odczyt(false, false));
  ASSERT_FALSE(boxes->Shown().empty());
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Dostęp zabroniony ! Niewłaściwe hasło."));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Dostęp"));
  EXPECT_EQ(boxes->Shown()[0].Icon(), kMbIconWarning);
  EXPECT_EQ(BlocksOf(kRead), std::vector<int>{135});
  EXPECT_EQ(CountCommand(kStatus), 0);
  EXPECT_FALSE(d.Konfiguracja_Zapis());
  EXPECT_EQ(CountCommand(kWrite), 0);

  // The same password: the read goes on.
  ASSERT_TRUE(K5SetModemPassword(kInst, "ABCDEFGH"));
  boxes->Clear();
  EXPECT_TRUE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(K5SetupIo, AWriteSendsTheChangedBlocksButNeverTheCardBlock) {
  RecorderOnPty();
  TK5Inst& d = Open();
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));
  sim_.Recorder().ClearRequests();
  ASSERT_TRUE(K5SetPortId(kInst, 0, "NEW001"));              // block 0
  ASSERT_TRUE(K5SetNoRecordAlarmTime(kInst, 36000));         // block 129
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) {     // block 132, the card's
    r.Konfig.RBuf.Bytes[132 * 32 + 5] ^= 0xFF;
  }));
  d.UpdateZastosuj();
  EXPECT_TRUE(d.Zastosuj->isEnabled());
  d.Zastosuj->click();
  EXPECT_EQ(BlocksOf(kWrite), (std::vector<int>{0, 129}));
  std::vector<std::uint8_t> beeps;
  for (const auto& r : sim_.Recorder().Requests())
    if (r[2] == kBeepOn || r[2] == kBeepOff) beeps.push_back(r[2]);
  EXPECT_EQ(beeps, (std::vector<std::uint8_t>{kBeepOn, kBeepOff, kBeepOn, kBeepOff}));
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  EXPECT_NE(Journal().find("Programowanie rejestratora K5"), std::string::npos);
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(0, std::memcmp(k.RBuf.Bytes, d.KonfigRd->RBuf.Bytes, sizeof k.RBuf.Bytes));
  const std::vector<std::uint8_t> image = sim_.Recorder().Image();
  EXPECT_EQ(0, std::memcmp(image.data(), k.RBuf.Bytes, 32));

  // Nothing changed since: nothing sent, but the beeps and the journal line all the same.
  sim_.Recorder().ClearRequests();
  const std::string before = Journal();
  ASSERT_TRUE(d.Konfiguracja_Zapis());
  EXPECT_EQ(CountCommand(kWrite), 0);
  EXPECT_EQ(CountCommand(kBeepOn), 2);
  EXPECT_EQ(CountCommand(kBeepOff), 2);
  EXPECT_GT(Journal().size(), before.size());
}

TEST_F(K5SetupIo, AWriteWithoutAValidReadSendsEveryBlockAndAFailureSaysSo) {
  RecorderOnLoop();
  TK5Inst& d = Open();
  ASSERT_TRUE(d.Konfiguracja_Zapis());
  EXPECT_EQ(CountCommand(kWrite), 143) << "all blocks but 132";
  EXPECT_EQ(CountCommand(kWrite, 132), 0);

  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 10);
  d.KonfigTst = false;
  EXPECT_FALSE(d.Konfiguracja_Zapis());
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Błąd, rejestrator nie jest poprawnie zaprogramowany."));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Błąd"));
  EXPECT_NE(Journal().find("Błąd programowania rejestratora K5"), std::string::npos);
}

TEST_F(K5SetupIo, TheCommunicationTestReadsTheVersionAHundredTimes) {
  const QString good = QStringLiteral("Test komunikacji zakończony, komunikacja bez błędów. ");
  const QString bad = QStringLiteral("Błąd komunikacji.");
  const struct {
    const char* name;
    int skip;  // good version reads before the failing one (-1: none fails)
    int reads;
    QString text;
  } cases[] = {{"all good", -1, 100, good}, {"first fails", 0, 1, bad}, {"hundredth fails", 99, 100, bad}};
  RecorderOnLoop();
  for (const auto& c : cases) {
    sim_.Recorder().ClearRequests();
    sim_.Recorder().SetFault(peers::K5SimFault::None, 0);
    if (c.skip >= 0) sim_.Recorder().SetFault(peers::K5SimFault::Drop, 10, c.skip);
    TK5Inst& d = Open();
    d.ImgTest->clicked();
    ASSERT_EQ(boxes->Shown().size(), 1u) << c.name;
    EXPECT_EQ(boxes->Shown()[0].text, c.text) << c.name;
    EXPECT_EQ(boxes->Shown()[0].caption, QString::fromUtf8(c.skip < 0 ? "Informacja" : "Błąd"))
        << c.name;
    // A failed read is tried ten times by the link.
    EXPECT_EQ(CountCommand(kIdentity, 0), c.skip < 0 ? 100 : c.skip + 10) << c.name;
    EXPECT_EQ(d.ImgTest->State(), kK5ImageIdle);
    boxes->Clear();
  }
}

}  // namespace
}  // namespace orv::test
