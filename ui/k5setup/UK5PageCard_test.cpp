// The memory-card page against the simulated recorder's card: the values, the format offer and
// its answers, an unreadable file system that must not trap the operator, the double-click beep.
#include <fstream>

#include "k5/UK5Boot.h"
#include "k5/UK5Config.h"
#include "tests/support/K5SetupTestKit.h"
#include "ui/window/USysSetDialogs.h"

namespace orv::test {
namespace {

const QString kOffer = QStringLiteral(
    "Karta pamięci nie jest sformatowana lub posiada niewłaściwy format.\r\n\tCzy przeprowadzić "
    "formatowanie karty ?\r\nUWAGA !!! Wszystkie dane z karty zostaną utracone !!! UWAGA !!!");

class K5SetupCard : public K5SetupTest {
 protected:
  void SetUp() override {
    K5SetupTest::SetUp();
    SetErrorBeepHook([this] { ++beeps_; });
    boxes = std::make_unique<ScriptedMessageBox>();
    RecorderOnUsb();
  }
  void TearDown() override {
    SetErrorBeepHook(nullptr);
    K5SetupTest::TearDown();
  }
  // The recorder's card: its state byte, name and size word (megabytes in bits 11-22).
  void SetCard(std::uint8_t state, std::uint32_t megabytes = 1024) {
    std::vector<std::uint8_t> image = sim_.Recorder().Image();
    image[kK5CardState] = state;
    const char name[] = "SD4GB1";
    for (int i = 0; i < 6; ++i) image[kK5CardState + 1 + i] = static_cast<std::uint8_t>(name[i]);
    const std::uint32_t size = megabytes << 11;
    image[kK5CardSize] = static_cast<std::uint8_t>(size >> 16);
    image[kK5CardSize + 1] = static_cast<std::uint8_t>(size >> 8);
    image[kK5CardSize + 2] = static_cast<std::uint8_t>(size);
    sim_.Recorder().SetImage(image);
  }
  // The card's header block: sound (allocated, template, written) or damaged.
  void SetHeader(std::uint32_t al, std::uint32_t st, std::uint32_t wr) {
    std::vector<std::uint8_t> b(512);
    for (int i = 0; i < 3; ++i) {
      b[kK5CardSecAl + i] = static_cast<std::uint8_t>(al >> (8 * i));
      b[kK5CardSecSt + i] = static_cast<std::uint8_t>(st >> (8 * i));
      b[kK5CardSecWr + i] = static_cast<std::uint8_t>(wr >> (8 * i));
    }
    sim_.Recorder().SetCardBlock(kK5CardHeaderBlock, b);
  }
  TK5Inst& OpenCard() {
    TK5Inst& d = Open();
    d.First = false;
    d.CardClick();
    return d;
  }
  QString Text(int node) { return dlg->TreeNodes->Text(node); }
  int Offers() {
    int n = 0;
    for (const ShownBox& b : boxes->Shown()) n += b.text == kOffer;
    return n;
  }
  int beeps_ = 0;
};

TEST_F(K5SetupCard, NoCardOpensNothing) {
  SetCard(0x00);
  TK5Inst& d = OpenCard();
  EXPECT_FALSE(d.PageOpen());
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(K5SetupCard, AUsableCardShowsItsSpaceAndADoubleClickOnlyBeeps) {
  SetCard(0xE0, 1024);
  SetHeader(7000, 1505, 1600);
  TK5Inst& d = OpenCard();
  ASSERT_TRUE(d.PageOpen());
  EXPECT_EQ(d.TreePage(), kK5PageCard);
  EXPECT_EQ(d.StatusText(), QStringLiteral("Edycja nastaw karty pamięci"));
  EXPECT_EQ(Text(0), QStringLiteral("Karta"));
  EXPECT_EQ(Text(1), QStringLiteral("Nazwa      : SD4GB1"));
  EXPECT_TRUE(Text(2).startsWith(QStringLiteral("Typ        : ")));
  EXPECT_EQ(Text(3), QStringLiteral("Pojemność  : 1024MB"));
  EXPECT_EQ(Text(4), QStringLiteral("Zajęte     : 1'520"));
  EXPECT_EQ(Text(5), QStringLiteral("Wolne      : 86'400"));
  EXPECT_EQ(Text(6), QStringLiteral("Status     : Karta w slocie, sformatowana, gotowa do zapisu"));
  EXPECT_TRUE(boxes->Shown().empty());
  SaveScreenshot(&d, "TK5Inst", "card");
  for (int n : {1, 4, 6}) {
    d.SelectNode(n);
    d.LaunchEditor(n);
    EXPECT_EQ(d.Edit, nullptr);
    EXPECT_EQ(d.ComboBox, nullptr);
    EXPECT_EQ(d.CheckBox, nullptr);
  }
  EXPECT_EQ(beeps_, 3);
}

TEST_F(K5SetupCard, FormattedButNotReadyIsOfferedAndRefusedShowsFormattedAlone) {
  SetCard(0xC0, 0);
  boxes->Answer(kIdNo);
  TK5Inst& d = OpenCard();
  EXPECT_EQ(Offers(), 1);
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(Text(3), QStringLiteral("Pojemność  : 0MB"));
  EXPECT_EQ(Text(4), QStringLiteral("Zajęte     : "));
  EXPECT_EQ(Text(6), QStringLiteral("Status     : Karta w slocie, sformatowana"));
  EXPECT_EQ(sim_.Recorder().CardWrites(), 0u);
  SaveScreenshot(&d, "TK5Inst", "card-unformatted");
}

// Refused or timed out, the offer for a card whose space cannot be read ends the filling.
TEST_F(K5SetupCard, AnUnreadableFileSystemIsOfferedOnceWhenRefused) {
  for (const bool timeOut : {false, true}) {
    SetCard(0xE0);
    SetHeader(0, 0, 0);
    dlg.reset();
    boxes.reset();  // the old one unhooks itself: gone before the new one hooks in
    boxes = std::make_unique<ScriptedMessageBox>();
    if (!timeOut) {
      boxes->Answer(kIdOk);  // "Błąd systemu plików karty."
      boxes->Answer(kIdNo);
    }
    OpenCard();
    EXPECT_EQ(Offers(), 1) << timeOut;
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), QStringLiteral("Błąd systemu plików karty.")) << timeOut;
    EXPECT_EQ(Text(6), QStringLiteral("Status     : Karta w slocie, niesformatowana")) << timeOut;
    EXPECT_EQ(sim_.Recorder().CardWrites(), 0u);
  }
}

TEST_F(K5SetupCard, YesFormatsAndWaitsFiveSeconds) {
  std::vector<char> t(kK5CardTemplateSize, 0);
  std::ofstream(dir_ / "K5ATCD.BIN", std::ios::binary).write(t.data(), static_cast<std::streamsize>(t.size()));
  SetCard(0x80, 7000 >> 11);
  boxes->Answer(kIdYes);
  waits_.clear();
  OpenCard();
  EXPECT_EQ(Offers(), 1);
  EXPECT_EQ(sim_.Recorder().CardWrites(), kK5CardTemplateBlocks);
  EXPECT_NE(std::find(waits_.begin(), waits_.end(), 5000u), waits_.end());
  EXPECT_EQ(Text(6), QStringLiteral("Status     : Karta w slocie, niesformatowana"));
}

TEST_F(K5SetupCard, InitialisingAsksItsOwnQuestionBeforeFormatting) {
  SetCard(0xE0);
  SetHeader(7000, 1505, 1505);
  TK5Inst& d = OpenCard();
  ASSERT_TRUE(d.PageOpen());
  boxes->Answer(kIdNo);
  d.InitialisePage();
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text,
            QStringLiteral("\tCzy przeprowadzić formatowanie karty ?\r\nUWAGA !!! Wszystkie dane z karty "
                           "zostaną utracone !!! UWAGA !!!"));
  EXPECT_EQ(sim_.Recorder().CardWrites(), 0u);
}

}  // namespace
}  // namespace orv::test
