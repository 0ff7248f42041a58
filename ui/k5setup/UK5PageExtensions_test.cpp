// The extension modules page: value texts of filled and empty entries, the editors, removal,
// the first mapped port's range, and the live preview against the simulated recorder.
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "k5/UK5Config.h"
#include "tests/support/K5SetupTestKit.h"

namespace orv::test {
namespace {

class K5SetupExtensions : public K5SetupTest {
 protected:
  // Entry m: running or stopped, type 1, identifier id, count ports mapped from index from.
  void SetModule(std::uint8_t m, std::uint16_t id, std::uint8_t count, std::uint8_t from, bool running) {
    SetRec([&](TK5InstRec& r) {
      std::uint8_t* e = r.Konfig.RBuf.Bytes + kK5ExtModules + 4 * m;
      e[0] = static_cast<std::uint8_t>((running ? 0x80 : 0) | 0x10 | (count & 0x0F));
      e[1] = static_cast<std::uint8_t>(id >> 4);
      e[2] = static_cast<std::uint8_t>((id & 0x0F) << 4);
      e[3] = from;
    });
  }
  TK5Inst& OpenExtensions() {
    TK5Inst& d = Open();
    d.First = false;
    d.OpenPage(kK5PageExtensions, QStringLiteral("Edycja nastaw rozszerzeń"));
    return d;
  }
  int Node(std::uint32_t tag) {
    for (int n = 0; n < dlg->TreeNodes->Count(); ++n)
      if (dlg->TreeNodes->Tag(n) == tag) return n;
    return -1;
  }
  QString Text(std::uint8_t m, std::uint8_t c) { return dlg->TreeNodes->Text(Node(PackNodeTag(1, m, c))); }
  bool Launch(std::uint8_t m, std::uint8_t c) {
    const int n = Node(PackNodeTag(1, m, c));
    dlg->SelectNode(n);
    dlg->LaunchEditor(n);
    return dlg->Edit != nullptr || dlg->ComboBox != nullptr || dlg->CheckBox != nullptr;
  }
  void CommitText(std::uint8_t m, const QString& text) {
    ASSERT_TRUE(Launch(m, 5));
    ASSERT_NE(dlg->Edit, nullptr);
    dlg->Edit->setText(text);
    dlg->Timer2Timer();
  }
  void CommitStatus(std::uint8_t m, int index) {
    ASSERT_TRUE(Launch(m, 4));
    ASSERT_NE(dlg->ComboBox, nullptr);
    dlg->ComboBox->setCurrentIndex(index);
    dlg->Timer2Timer();
  }
  static std::array<std::uint8_t, 32> Block(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    std::array<std::uint8_t, 32> b{};
    for (auto [i, v] : bytes) b[static_cast<std::size_t>(i)] = v;
    return b;
  }
};

TEST_F(K5SetupExtensions, EntriesShowTheirValuesAndEmptyOnesBareLabels) {
  SetModule(0, 0x1A2, 4, 29, true);   // Port 030..033
  SetModule(1, 0x003, 0, 0, false);   // count 0
  SetModule(2, 0x010, 4, 30, true);
  OpenExtensions();
  const struct {
    std::uint8_t m, c;
    const char* text;
  } cases[] = {
      {0, 1, "Identyfikator  : $1A2"},      {0, 2, "Typ            : \"K5-\""},
      {0, 3, "Ilość portów   : 4"},          {0, 4, "Status         : Uruchomione"},
      {0, 5, "Mapuj od portu : 030"},        {1, 3, "Ilość portów   : Nierozpoznane"},
      {1, 4, "Status         : Zatrzymane"}, {1, 7, "Port     : "},
      {2, 7, "Port 031 : "},                 {2, 10, "Port 034 : "},
      {2, 11, "Port     : "},                {2, 14, "Port     : "},
      {5, 1, "Identyfikator  : "},           {5, 2, "Typ            : "},
      {5, 3, "Ilość portów   : "},           {5, 4, "Status         : "},
      {5, 5, "Mapuj od portu : "},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.m, c.c), QString::fromUtf8(c.text)) << int(c.m) << "." << int(c.c);
  EXPECT_EQ(dlg->TreeNodes->Text(Node(PackNodeTag(1, 15, 0))), QStringLiteral("Rozszerzenie 16"));
  // Only the status and the first port of a filled entry are edited.
  EXPECT_FALSE(Launch(5, 4));
  EXPECT_FALSE(Launch(5, 5));
  EXPECT_FALSE(Launch(0, 1));
  EXPECT_FALSE(Launch(0, 7));
  ASSERT_TRUE(Launch(0, 4));
  ASSERT_NE(dlg->ComboBox, nullptr);
  EXPECT_EQ(dlg->ComboBox->currentText(), QStringLiteral("Uruchomione"));
  EXPECT_EQ(dlg->ComboBox->count(), 3);
  dlg->FreeEditors();
  ASSERT_TRUE(Launch(0, 5));
  EXPECT_EQ(dlg->Edit->text(), QStringLiteral("30"));
  EXPECT_EQ(dlg->Edit->maxLength(), 3);
  dlg->TreeView1->expand(dlg->TreeNodes->IndexOf(Node(PackNodeTag(1, 0, 0))));
  dlg->TreeView1->expand(dlg->TreeNodes->IndexOf(Node(PackNodeTag(1, 0, 6))));
  SaveScreenshot(dlg.get(), "TK5Inst", "extensions");
  dlg->FreeEditors();
}

TEST_F(K5SetupExtensions, TheFirstMappedPortOutsideItsRangeIsRefused) {
  SetModule(0, 0x1A2, 4, 9, true);
  OpenExtensions();
  const struct {
    const char* typed;
    std::uint8_t stored;
    bool refused;
  } cases[] = {{"31", 30, false}, {"0", 255, false}, {"12", 11, false}, {"", 255, false},
               {"256", 255, true}, {"5", 4, false},  {"-1", 4, true},   {"999", 4, true}};
  for (const auto& c : cases) {
    const std::size_t before = boxes->Shown().size();
    CommitText(0, QString::fromLatin1(c.typed));
    EXPECT_EQ(K5GetExtModuleMapFrom(kInst, 0), c.stored) << c.typed;
    EXPECT_EQ(boxes->Shown().size() - before, c.refused ? 1u : 0u) << c.typed;
  }
  EXPECT_EQ(boxes->Shown().back().text, QStringLiteral("Wartość spoza zakresu od 0 do 255."));
  // No port mapped: the label alone and no port numbers in the preview.
  CommitText(0, QStringLiteral("0"));
  EXPECT_EQ(Text(0, 5), QStringLiteral("Mapuj od portu : "));
}

TEST_F(K5SetupExtensions, StatusStopsStartsAndRemovesOnlyOnYes) {
  SetModule(3, 0x123, 2, 0, true);
  OpenExtensions();
  const std::size_t opened = boxes->Shown().size();  // no recorder: the preview's box
  CommitStatus(3, 0);
  EXPECT_EQ(K5GetExtModuleRunning(kInst, 3), 255);
  EXPECT_EQ(Text(3, 4), QStringLiteral("Status         : Zatrzymane"));
  EXPECT_TRUE(dlg->Zastosuj->isEnabled());
  CommitStatus(3, 1);
  EXPECT_EQ(K5GetExtModuleRunning(kInst, 3), 1);
  boxes->Answer(kIdNo);
  CommitStatus(3, 2);
  CommitStatus(3, 2);  // nothing queued: the time-out's default
  EXPECT_EQ(K5GetExtModuleId(kInst, 3), "$123");
  ASSERT_EQ(boxes->Shown().size(), opened + 2);
  EXPECT_EQ(boxes->Shown()[opened].text, QStringLiteral("Czy usunąć rozszerzenie ?"));
  EXPECT_EQ(boxes->Shown()[opened].caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(dlg->ComboBox, nullptr);
  boxes->Answer(kIdYes);
  CommitStatus(3, 2);
  EXPECT_EQ(K5GetExtModuleId(kInst, 3), "");
  EXPECT_EQ(Text(3, 4), QStringLiteral("Status         : "));
  EXPECT_FALSE(Launch(3, 4));
}

TEST_F(K5SetupExtensions, PreviewShowsLineStatesOnceASecondUntilAReadFails) {
  RecorderOnUsb();
  SetModule(0, 0x001, 4, 29, true);
  SetModule(1, 0x002, 2, 40, false);
  SetModule(2, 0x003, 2, 50, true);
  // Module 0: ports 0x15 0x26 (A, A=>B, B, B=>A); module 1 stopped; module 2: 0x30 (ringing,
  // no current). Modules 0 and 1 answer, module 2 does not.
  sim_.Recorder().SetStatusBlock(1, Block({{0, 0x15}, {1, 0x26}, {4, 0x33}, {8, 0x30}}));
  sim_.Recorder().SetStatusBlock(2, Block({}));
  sim_.Recorder().SetStatusBlock(17, Block({{8, 0x11}}));
  TK5Inst& d = OpenExtensions();
  EXPECT_TRUE(boxes->Shown().empty());
  EXPECT_TRUE(d.Timer1->isActive());
  EXPECT_EQ(d.StatusText(), QStringLiteral("Edycja nastaw rozszerzeń"));
  d.Timer1Timer();
  EXPECT_TRUE(d.Timer1->isActive());
  EXPECT_EQ(Text(0, 7), QStringLiteral("Port 030 : Polaryzacja A"));
  EXPECT_EQ(Text(0, 8), QStringLiteral("Port 031 : Zmiana polaryzacji A => B"));
  EXPECT_EQ(Text(0, 9), QStringLiteral("Port 032 : Polaryzacja B"));
  EXPECT_EQ(Text(0, 10), QStringLiteral("Port 033 : Zmiana polaryzacji B => A"));
  EXPECT_EQ(Text(0, 4), QStringLiteral("Status         : Uruchomione"));
  EXPECT_EQ(Text(1, 7), QStringLiteral("Port 041 : "));  // stopped: untouched
  EXPECT_EQ(Text(1, 4), QStringLiteral("Status         : Zatrzymane"));
  EXPECT_EQ(Text(2, 7), QStringLiteral("Port 051 : Dzwonienie"));
  EXPECT_EQ(Text(2, 8), QStringLiteral("Port 052 : Brak prądu"));
  EXPECT_EQ(Text(2, 4), QStringLiteral("Status         : Błąd komunikacji ( brak roszerzenia )"));
  EXPECT_EQ(Text(5, 4), QStringLiteral("Status         : Błąd komunikacji ( brak roszerzenia )"));
  for (std::uint8_t m : {0, 2}) {
    d.TreeView1->expand(d.TreeNodes->IndexOf(Node(PackNodeTag(1, m, 0))));
    d.TreeView1->expand(d.TreeNodes->IndexOf(Node(PackNodeTag(1, m, 6))));
  }
  SaveScreenshot(&d, "TK5Inst", "extensions-preview");

  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 1000);
  d.Timer1Timer();
  EXPECT_FALSE(d.Timer1->isActive());
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Podgląd portów rejestratora niedostępny !"));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Ostrzeżenie"));
  EXPECT_EQ(Text(0, 7), QStringLiteral("Port 030 : Polaryzacja A"));  // the tree is not touched
}

TEST_F(K5SetupExtensions, WithoutTheRecorderThePageOpensWithoutPreview) {
  SetModule(0, 0x001, 4, 0, true);
  TK5Inst& d = OpenExtensions();
  EXPECT_FALSE(d.Timer1->isActive());
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Podgląd stanu rozszerzeń nie jest dostępny."));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Błąd"));
  EXPECT_EQ(Text(0, 7), QStringLiteral("Port 001 : "));
  EXPECT_EQ(d.StatusText(), QStringLiteral("Edycja nastaw rozszerzeń"));
}

}  // namespace
}  // namespace orv::test
