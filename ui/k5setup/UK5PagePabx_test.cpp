// The PABX and SMDR settings page with its SMDR header editor: value texts and parsers, the
// commits and their range checks, drag and drop; and the PABX definitions around it: saving,
// choosing, converting legacy files, matching after a read, the decoder plug-in menu.
#include <dlfcn.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/UTypy.h"
#include "k5/UK5Config.h"
#include "k5/UK5Naglowek.h"
#include "server/UChannelOperations.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Pabx.h"
#include "ui/k5setup/UK5PabxFile.h"
#include "ui/k5setup/UK5PagePabx.h"
#include "tests/support/K5SetupTestKit.h"
#include "ui/k5setup/UK5View.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

const QString kTitle = QString::fromUtf8(kK5PabxPageTitle);

class K5SetupPabx : public K5SetupTest {
 protected:
  TK5Inst& OpenPabx() {
    TK5Inst& d = Open();
    d.OpenPage(kK5PagePabx, kTitle);
    return d;
  }
  int Node(std::uint32_t tag) {
    for (int n = 0; n < dlg->TreeNodes->Count(); ++n)
      if (dlg->TreeNodes->Tag(n) == tag) return n;
    return -1;
  }
  QString Text(std::uint32_t tag) { return dlg->TreeNodes->Text(Node(tag)); }
  // The value part of a node's text: what follows its label's " : ".
  QString Value(std::uint32_t tag) {
    const QString t = Text(tag);
    const int at = t.indexOf(QStringLiteral(": "));
    return at < 0 ? t : t.mid(at + 2);
  }
  void Launch(std::uint32_t tag) {
    const int n = Node(tag);
    ASSERT_GE(n, 0);
    dlg->SelectNode(n);
    dlg->LaunchEditor(n);
  }
  // Types into the node's text or editable editor and commits it as Enter does.
  void Commit(std::uint32_t tag, const QString& text) {
    Launch(tag);
    if (dlg->Edit != nullptr) dlg->Edit->setText(text);
    else if (dlg->ComboBox != nullptr && dlg->ComboBox->isEditable()) dlg->ComboBox->setEditText(text);
    else FAIL() << "no text editor";
    dlg->Timer2Timer();
  }
  void CommitIndex(std::uint32_t tag, int index) {
    Launch(tag);
    ASSERT_NE(dlg->ComboBox, nullptr);
    dlg->ComboBox->setCurrentIndex(index);
    dlg->Timer2Timer();
  }
  void CommitCheck(std::uint32_t tag, bool on) {
    Launch(tag);
    ASSERT_NE(dlg->CheckBox, nullptr);
    dlg->CheckBox->setChecked(on);
    dlg->Timer2Timer();
  }
  std::size_t Boxes() const { return boxes->Shown().size(); }
  std::unique_ptr<TKonfig> Live() {
    auto k = std::make_unique<TKonfig>();
    EXPECT_TRUE(ReadK5Konfig(kInst, *k));
    return k;
  }
  void SetName(const char* name) {
    SetRec([name](TK5InstRec& r) { (void)r.Konfig.Centrala.Nazwa.SetRaw(name); });
  }
  // "Zamknij edytor i zachowaj nastawy" with the answers given in order.
  void CloseWith(std::initializer_list<int> answers) {
    for (const int a : answers) boxes->Answer(a);
    dlg->ToolButton1->click();
  }
  int ListIndex(const QString& name) { return dlg->ComboBox1->findText(name); }
  // The operator picks a list entry.
  void Choose(const QString& name, std::initializer_list<int> answers) {
    for (const int a : answers) boxes->Answer(a);
    const int i = ListIndex(name);
    ASSERT_GE(i, 0) << name.toStdString();
    dlg->ComboBox1->setCurrentIndex(i);
    K5PabxListChanged(*dlg);
  }
  std::string Folder() const { return GetDataFolder(); }
  void Legacy(const std::string& file, const std::string& name, bool ports) {
    std::vector<std::string> args = {"legacy", Folder() + file, name};
    if (ports) args.push_back("ports");
    std::string out;
    ASSERT_EQ(RunPythonFile(SourceDir() + "ui/k5setup/testdata/pabx_files.py", args, &out), 0) << out;
  }
};

TEST_F(K5SetupPabx, ValueTextsAndParsers) {
  struct Char {
    const char* typed;
    std::int64_t code;
    const char* shown;
  };
  const Char chars[] = {{"13", 13, "$0D  .  CR"}, {"$0D", 13, "$0D  .  CR"}, {"$d", 13, "$0D  .  CR"},
                        {"A", 65, "$41  A"},      {"0", 48, "$30  0"},       {"00", 0, "$00  .  NULL"},
                        {"$00", 0, "$00  .  NULL"}, {" ", 32, "$20     SP"}, {"", 255, ""},
                        {"256", 256, nullptr},    {"-1", -1, nullptr}};
  for (const Char& c : chars) {
    EXPECT_EQ(ParseCharEntry(QString::fromUtf8(c.typed)), c.code) << c.typed;
    if (c.shown != nullptr) {
      EXPECT_EQ(CharValueText(static_cast<std::uint8_t>(c.code)), QString::fromUtf8(c.shown)) << c.typed;
    }
  }
  EXPECT_EQ(CharValueText(0xB9), QStringLiteral("$B9  ą")) << "cp1250";

  struct Pos {
    const char* typed;
    std::int64_t pos, field;
  };
  const Pos positions[] = {{"1", 0, 31},   {"251", 250, 31}, {"", 255, 31},  {"0", 255, 31},
                           {"Maska lokalizacji 2", 252, 31}, {"Pole wyłączone", 255, 31},
                           {"5;2", 4, 2},  {"5 ; 2", 4, 2},   {"$A", 9, 31}, {"300", 299, 31}};
  for (const Pos& p : positions) {
    EXPECT_EQ(ParsePositionEntry(QString::fromUtf8(p.typed)), p.pos) << p.typed;
    EXPECT_EQ(ParseFieldNoEntry(QString::fromUtf8(p.typed)), p.field) << p.typed;
  }
  EXPECT_EQ(PositionValueText(0, 31), QStringLiteral("1"));
  EXPECT_EQ(PositionValueText(4, 2), QStringLiteral("5 ; 2"));
  EXPECT_EQ(PositionValueText(252, 31), QStringLiteral("Maska lokalizacji 2"));
  EXPECT_EQ(PositionValueText(255, 31), QStringLiteral("Pole wyłączone"));
  EXPECT_EQ(LengthValueText(255), QStringLiteral("Do pierwszej nie cyfry"));
  EXPECT_EQ(LengthValueText(0), QStringLiteral("0"));
  EXPECT_EQ(ParseLengthEntry(QStringLiteral("Do pierwszej nie cyfry")), 255);
  EXPECT_EQ(ParseLengthEntry(QStringLiteral("12")), 12);
}

TEST_F(K5SetupPabx, TheTreeHoldsTheLineAndSixteenHeaders) {
  TK5Inst& d = OpenPabx();
  TK5TreeModel& m = *d.TreeNodes;
  ASSERT_EQ(m.ChildCount(-1), 1);
  const int root = m.Child(-1, 0);
  EXPECT_EQ(m.Text(root), QStringLiteral("Centrala"));
  ASSERT_EQ(m.ChildCount(root), 3 + 1 + 16);
  EXPECT_EQ(m.Text(m.Child(root, 3)), QStringLiteral("Ustawienia SMDR oraz opcje nagłówków"));
  EXPECT_EQ(m.ChildCount(m.Child(root, 3)), 18);
  const int h0 = m.Child(root, 4);
  EXPECT_EQ(m.Text(h0), QStringLiteral("Nagłówek 01  "));
  EXPECT_EQ(m.Text(m.Child(root, 19)), QStringLiteral("Nagłówek 16  "));
  ASSERT_EQ(m.ChildCount(h0), 28);
  EXPECT_EQ(m.Text(m.Child(h0, 0)), QStringLiteral("Status nagłówka"));
  EXPECT_EQ(m.Text(m.Child(h0, 1)), QStringLiteral("Identyfikacja znak 1"));
  EXPECT_EQ(m.Text(m.Child(h0, 10)), QStringLiteral("Identyfikacja pole długie 2"));
  EXPECT_EQ(m.Text(m.Child(h0, 11)), QStringLiteral("Linia miejska"));
  EXPECT_EQ(m.Text(m.Child(h0, 22)), QStringLiteral("Cena rozmowy"));
  EXPECT_EQ(m.Text(m.Child(h0, 26)), QStringLiteral("Maska lokalizacji 4"));
  EXPECT_EQ(m.Text(m.Child(h0, 27)), QStringLiteral("Zezwolenia na test kolejnych nagłówków"));
  EXPECT_EQ(m.ChildCount(m.Child(h0, 20)), 13);
  EXPECT_EQ(m.ChildCount(m.Child(h0, 27)), 16);
  EXPECT_EQ(d.StatusBar1->currentMessage(), kTitle);

  // Group nodes, header nodes, "Status nagłówka" and "Format" open no editor.
  for (const std::uint32_t tag : {PackNodeTag(0, 0, 0), PackNodeTag(2, 3, 0), PackNodeTag(2, 3, 1),
                                  PackNodeTag(14, 3, 5), PackNodeTag(22, 3, 0)}) {
    Launch(tag);
    EXPECT_TRUE(d.Edit == nullptr && d.ComboBox == nullptr && d.CheckBox == nullptr) << tag;
  }

  // A header's name shows on its node.
  Commit(PackNodeTag(2, 1, 2), QStringLiteral("Wychodzące"));
  EXPECT_EQ(m.Text(m.Child(root, 5)), QStringLiteral("Nagłówek 02  \"Wychodzące\""));
  SaveScreenshot(&d, "TK5Inst", "pabx_page");
}

TEST_F(K5SetupPabx, CommitsStoreAndShowEveryKind) {
  TK5Inst& d = OpenPabx();
  const std::uint32_t sync1 = PackNodeTag(1, 0, 4);
  for (const char* typed : {"13", "$0D", "$d"}) {
    Commit(sync1, QString::fromUtf8(typed));
    EXPECT_EQ(K5GetSmdrSynch(kInst, 0), 13) << typed;
    EXPECT_EQ(Value(sync1), QStringLiteral("$0D  .  CR")) << typed;
  }
  Commit(sync1, QStringLiteral("A"));
  EXPECT_EQ(Value(sync1), QStringLiteral("$41  A"));
  Commit(sync1, QStringLiteral("0"));
  EXPECT_EQ(K5GetSmdrSynch(kInst, 0), 48);
  Commit(sync1, QStringLiteral("00"));
  EXPECT_EQ(Value(sync1), QStringLiteral("$00  .  NULL"));
  Commit(PackNodeTag(1, 0, 16), QString());
  EXPECT_EQ(K5GetSmdrSeparator(kInst), 255);
  EXPECT_EQ(Text(PackNodeTag(1, 0, 16)), QStringLiteral("Separator        : "));

  Commit(PackNodeTag(1, 0, 1), QStringLiteral("9600"));
  EXPECT_EQ(Value(PackNodeTag(1, 0, 1)), QStringLiteral("9600 bodów"));
  Commit(PackNodeTag(1, 0, 1), QString());
  EXPECT_EQ(Value(PackNodeTag(1, 0, 1)), QStringLiteral("691200 bodów")) << "0 and empty: fastest";
  Commit(PackNodeTag(1, 0, 2), QStringLiteral("7"));
  Commit(PackNodeTag(1, 0, 2), QStringLiteral("4"));
  EXPECT_EQ(Value(PackNodeTag(1, 0, 2)), QStringLiteral("7 bitów")) << "4 keeps the old value";
  CommitIndex(PackNodeTag(1, 0, 3), 1);
  EXPECT_EQ(Value(PackNodeTag(1, 0, 3)), QStringLiteral(" "));

  const std::uint8_t h = 2;
  const std::uint32_t rok = PackNodeTag(14, h, 1);
  struct Pos {
    const char* typed;
    std::uint8_t pos;
    const char* shown;
  };
  const Pos positions[] = {{"1", 0, "1"}, {"251", 250, "251"}, {"", 255, "Pole wyłączone"},
                           {"0", 255, "Pole wyłączone"}, {"Maska lokalizacji 2", 252, "Maska lokalizacji 2"},
                           {"5;2", 4, "5"}};
  for (const Pos& p : positions) {
    Commit(rok, QString::fromUtf8(p.typed));
    EXPECT_EQ(K5GetNagRokPos(kInst, h), p.pos) << p.typed;
    EXPECT_EQ(Value(rok), QString::fromUtf8(p.shown)) << p.typed;
  }
  // Separators on: positions inside a field, with the field number.
  CommitCheck(PackNodeTag(2, h, 8), true);
  Commit(rok, QStringLiteral("5;2"));
  EXPECT_EQ(K5GetNagRokPos(kInst, h), 4);
  EXPECT_EQ(K5GetNagFieldNoAt(kInst, h, kNagRokPos, 35, 12), 2);
  EXPECT_EQ(Value(rok), QStringLiteral("5 ; 2"));

  Commit(PackNodeTag(13, h, 2), QStringLiteral("Do pierwszej nie cyfry"));
  EXPECT_EQ(K5GetNagNumerLiniiLen(kInst, h), 255);
  Commit(PackNodeTag(25, h, 1), QStringLiteral("-3"));
  EXPECT_EQ(Value(PackNodeTag(25, h, 1)), QStringLiteral("-3"));
  Commit(PackNodeTag(25, h, 1), QStringLiteral("5"));
  EXPECT_EQ(Value(PackNodeTag(25, h, 1)), QStringLiteral("+5"));
  EXPECT_EQ(K5GetNagLocationShift(kInst, h, 0), 5);

  Commit(PackNodeTag(11, h, 2), QStringLiteral("AB"));
  std::uint8_t n[128];
  ASSERT_TRUE(K5ReadNaglowek(kInst, h, n));
  const std::uint8_t want[8] = {'A', 'B', 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(0, std::memcmp(n + kNagIdFieldText, want, 8));

  Commit(PackNodeTag(14, h, 6), QString());
  ASSERT_EQ(K5GetNagPmPos(kInst, h), 255);
  EXPECT_EQ(Value(PackNodeTag(14, h, 5)), QStringLiteral("24 h"));
  Commit(PackNodeTag(2, h, 3), QStringLiteral("0"));
  EXPECT_EQ(Value(PackNodeTag(2, h, 3)), QStringLiteral("--"));
  EXPECT_EQ(Boxes(), 0u) << "nothing above was out of range";

  // Any commit re-evaluates "Zastosuj": after a read the PABX name alone enables it.
  d.KonfigTst = true;
  std::memcpy(d.KonfigRd.get(), Live().get(), sizeof(TKonfig));
  Commit(PackNodeTag(2, h, 3), QStringLiteral("0"));
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  Commit(PackNodeTag(0, 0, 1), QStringLiteral("Nowa"));
  EXPECT_TRUE(d.Zastosuj->isEnabled());
}

TEST_F(K5SetupPabx, OutOfRangeEntriesGetTheRangeBoxAndChangeNothing) {
  OpenPabx();
  const std::uint8_t h = 4;
  Commit(PackNodeTag(14, h, 1), QStringLiteral("10"));
  Commit(PackNodeTag(3, h, 1), QStringLiteral("7"));
  struct Case {
    std::uint32_t tag;
    const char* typed;
    const char* range;  // the box's text
  };
  const std::uint32_t rok = PackNodeTag(14, h, 1);
  const Case off[] = {
      {PackNodeTag(1, 0, 4), "256", "Wartość spoza zakresu od 0 do 255."},
      {PackNodeTag(1, 0, 4), "-1", "Wartość spoza zakresu od 0 do 255."},
      {rok, "252", "Wartość spoza zakresu od 0 do 251."},
      {PackNodeTag(25, h, 1), "128", "Wartość spoza zakresu od -128 do 127."},
      {PackNodeTag(25, h, 1), "-129", "Wartość spoza zakresu od -128 do 127."},
      {PackNodeTag(1, 0, 1), "100", "Wartość spoza zakresu od 169 do 691200."},
      {PackNodeTag(13, h, 2), "256", "Wartość spoza zakresu od 0 do 255."},
      {PackNodeTag(2, h, 3), "300", "Wartość spoza zakresu od 0 do 255."},
  };
  auto check = [&](const Case& c, const char* mode) {
    auto before = Live();
    const std::size_t shown = Boxes();
    Commit(c.tag, QString::fromUtf8(c.typed));
    ASSERT_EQ(Boxes(), shown + 1) << mode << " " << c.typed;
    EXPECT_EQ(boxes->Shown().back().text, QString::fromUtf8(c.range)) << mode << " " << c.typed;
    EXPECT_EQ(0, std::memcmp(before.get(), Live().get(), sizeof(TKonfig))) << mode << " " << c.typed;
  };
  for (const Case& c : off) check(c, "fixed");

  // Separator form: positions 1-32 inside a field, field numbers up to 31, no mask choices; a
  // position 32 that would make the byte "off" is refused; identification characters keep 1-251.
  CommitCheck(PackNodeTag(2, h, 8), true);
  Commit(rok, QStringLiteral("3;1"));
  const Case sep[] = {
      {rok, "33;1", "Wartość spoza zakresu od 0 do 32."},
      {rok, "Maska lokalizacji 1", "Wartość spoza zakresu od 0 do 32."},
      {rok, "5;32", "Wartość spoza zakresu od 0 do 31."},
      {rok, "32;7", "Wartość spoza zakresu od 0 do 31."},
      {PackNodeTag(11, h, 1), "40;1", "Wartość spoza zakresu od 0 do 32."},
      {PackNodeTag(3, h, 1), "252", "Wartość spoza zakresu od 0 do 251."},
  };
  for (const Case& c : sep) check(c, "separators");
  Commit(PackNodeTag(3, h, 1), QStringLiteral("200"));
  EXPECT_EQ(K5GetNagIdCharPos(kInst, h, 0), 199) << "identification positions stay 1..251";
  Commit(rok, QStringLiteral("32;6"));
  EXPECT_EQ(K5GetNagRokPos(kInst, h), 31);
  EXPECT_EQ(Value(rok), QStringLiteral("32 ; 6"));
  Commit(rok, QStringLiteral("Pole wyłączone"));
  EXPECT_EQ(K5GetNagRokPos(kInst, h), 255);
}

TEST_F(K5SetupPabx, OnlyHeaderNodesTakeADrop) {
  TK5Inst& d = OpenPabx();
  SetRec([](TK5InstRec& r) { (void)r.Konfig.Centrala.NagNam[0].SetRaw("Pierwszy"); });
  d.CurrentPage()->Fill();
  const int h0 = Node(PackNodeTag(2, 0, 0));
  const int h5 = Node(PackNodeTag(2, 5, 0));
  EXPECT_TRUE(d.TreeView1DragOver(h0, h5));
  EXPECT_FALSE(d.TreeView1DragOver(Node(PackNodeTag(29, 0, 1)), Node(PackNodeTag(29, 5, 1))))
      << "permission nodes carry header numbers in their labels";
  EXPECT_FALSE(d.TreeView1DragOver(h0, Node(PackNodeTag(2, 5, 1))));
  d.TreeView1EndDrag(h0, h5);
  EXPECT_EQ(d.TreeNodes->Text(h5), QStringLiteral("Nagłówek 06  \"Pierwszy\""));
}

TEST_F(K5SetupPabx, InitialiseEmptiesTheHeadersAndTheDefinitionButNotTheLine) {
  TK5Inst& d = OpenPabx();
  Commit(PackNodeTag(1, 0, 1), QStringLiteral("2400"));
  Commit(PackNodeTag(0, 0, 1), QStringLiteral("X"));
  Commit(PackNodeTag(14, 0, 1), QStringLiteral("3"));
  boxes->Answer(kIdYes);
  d.InitialisePage();
  auto k = Live();
  EXPECT_EQ(k->Centrala.Nazwa.Raw(), "");
  EXPECT_EQ(K5GetSmdrSpeed(kInst), 2400u);
  EXPECT_EQ(k->RBuf.Bytes[kK5SmdrFormats], 0);
  EXPECT_EQ(k->RBuf.Bytes[kK5SmdrFormats + 1], 0);
  EXPECT_EQ(k->RBuf.Bytes[kK5SmdrFormats + 2], 255);
  EXPECT_EQ(Value(PackNodeTag(14, 0, 1)), QStringLiteral("Pole wyłączone"));
}

// ---- Definition files

TEST_F(K5SetupPabx, SavedDefinitionsComeBackWhenChosenPortsOnlyOnYes) {
  TK5Inst& d = OpenPabx();
  Commit(PackNodeTag(0, 0, 1), QStringLiteral("Testowa"));
  Commit(PackNodeTag(0, 0, 2), QStringLiteral("Typ A"));
  Commit(PackNodeTag(1, 0, 1), QStringLiteral("4800"));
  Commit(PackNodeTag(14, 0, 1), QStringLiteral("12"));
  Commit(PackNodeTag(2, 0, 2), QStringLiteral("Nagłówek wychodzący"));
  SetRec([](TK5InstRec& r) {
    r.Konfig.Port[7].PortPlan = 9;
    r.Konfig.RBuf.Bytes[7 * 8 + 2] = 'Q';
  });
  CloseWith({kIdYes, kIdYes});
  EXPECT_FALSE(d.TreeView1->isVisible());
  ASSERT_TRUE(fs::exists(Folder() + "Testowa.K5XX"));
  EXPECT_EQ(fs::file_size(Folder() + "Testowa.K5XX"), kK5PabxFileSize);
  EXPECT_TRUE(fs::exists(Folder() + "Change.set"));
  // Its headers are not the recorder's (none was read): listed, not selected.
  EXPECT_GE(ListIndex(QStringLiteral("Testowa.K5XX")), 0);
  EXPECT_EQ(d.ComboBox1->currentIndex(), -1);

  std::string out;
  ASSERT_EQ(RunPythonFile(SourceDir() + "ui/k5setup/testdata/pabx_files.py",
                          {"current", Folder() + "Testowa.K5XX"}, &out), 0);
  EXPECT_EQ(out, "size=72069\nname=Testowa\ntype=Typ A\nversion=\n"
                 "header1=Nagłówek wychodzący\nheader2=\nkorekta=0\ndefport=1\n");

  // Everything else, then the file chosen again: headers, line and definition header come back;
  // the ports only on Yes.
  const auto saved = Live();
  SetRec([](TK5InstRec& r) {
    std::memset(r.Konfig.RBuf.Bytes, 0x00, 4608);
    std::memset(&r.Konfig.Centrala, 0, sizeof r.Konfig.Centrala);
    r.Konfig.Port[7].PortPlan = 1;
  });
  const std::size_t asked = Boxes();
  Choose(QStringLiteral("Testowa.K5XX"), {kIdNo, kIdNo});
  auto k = Live();
  EXPECT_EQ(0, std::memcmp(k->RBuf.Bytes + 2048, saved->RBuf.Bytes + 2048, 2048 + 48));
  EXPECT_EQ(0, std::memcmp(&k->Centrala, &saved->Centrala, sizeof k->Centrala));
  EXPECT_EQ(int{k->Port[7].PortPlan}, 1);
  EXPECT_EQ(k->RBuf.Bytes[7 * 8 + 2], 0);
  EXPECT_EQ(d.LSmdr[1]->text(), QStringLiteral("4800 bodów\n5 bitów\nNone"));
  EXPECT_EQ(d.ImgCentrala->toolTip(), QStringLiteral("Testowa"));
  const auto texts = BoxTexts();
  ASSERT_EQ(texts.size(), asked + 2);
  EXPECT_EQ(texts[asked], QStringLiteral("Definicja centrali zawiera informacje o domyślnych nastawach "
                                     "portów. Czy je załadować ?"));
  EXPECT_TRUE(texts[asked + 1].startsWith(QStringLiteral("Zmieniłeś typ centrali telefonicznej.")));

  Choose(QStringLiteral("Testowa.K5XX"), {kIdYes, kIdNo});
  EXPECT_EQ(int{Live()->Port[7].PortPlan}, 9);
  EXPECT_EQ(Live()->RBuf.Bytes[7 * 8 + 2], 'Q');
}

TEST_F(K5SetupPabx, ASaveReplacesTheLegacyFileOfItsName) {
  Legacy("Stara.K5X", "Stara", true);
  WriteText(Folder() + "Stara.K5XX", std::string(kK5PabxFileSize, '\0'));
  WriteText(Folder() + "Inna.k5x", std::string(100, '\0'));
  TK5Inst& d = OpenPabx();
  ASSERT_EQ(d.ComboBox1->count(), 3);
  EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("Inna.k5x"));
  EXPECT_EQ(d.ComboBox1->itemText(1), QStringLiteral("Stara.K5X"));
  EXPECT_EQ(d.ComboBox1->itemText(2), QStringLiteral("Stara.K5XX"));

  // The legacy file converts, with its ports on Yes.
  Choose(QStringLiteral("Stara.K5X"), {kIdYes, kIdNo});
  EXPECT_EQ(Live()->Centrala.Nazwa.Raw(), "Stara");
  EXPECT_EQ(K5GetSmdrSpeed(kInst), 9600u);
  EXPECT_EQ(K5GetNagCena10Pos(kInst, 0), 40);
  EXPECT_EQ(Live()->Port[0].LineName.Raw(), "Linia 1");

  CloseWith({kIdYes, kIdNo});
  EXPECT_FALSE(fs::exists(Folder() + "Stara.K5X"));
  EXPECT_EQ(fs::file_size(Folder() + "Stara.K5XX"), kK5PabxFileSize);
  ASSERT_EQ(d.ComboBox1->count(), 2);
  EXPECT_EQ(d.ComboBox1->itemText(1), QStringLiteral("Stara.K5XX"));
  for (const auto& e : fs::directory_iterator(Folder()))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();

  // A file of the wrong size: the operator is told, nothing loads.
  const auto before = Live();
  Choose(QStringLiteral("Inna.k5x"), {});
  ASSERT_FALSE(boxes->Shown().empty());
  EXPECT_EQ(boxes->Shown().back().text, QStringLiteral("Niewłaściwy format pliku : Inna.k5x"));
  EXPECT_EQ(boxes->Shown().back().caption, QStringLiteral("Błąd"));
  EXPECT_EQ(0, std::memcmp(before.get(), Live().get(), sizeof(TKonfig)));
}

TEST_F(K5SetupPabx, NamesThatCannotBeFilesKeepThePageOpen) {
  TK5Inst& d = OpenPabx();
  CloseWith({kIdYes});
  EXPECT_TRUE(d.TreeView1->isVisible());
  EXPECT_EQ(BoxTexts().back(), QStringLiteral("Musisz podać nazwę centrali."));
  for (const char* bad : {"../x", "a/b", "..", "ta\tb"}) {
    SetName(bad);
    CloseWith({kIdYes});
    EXPECT_TRUE(d.TreeView1->isVisible()) << bad;
    EXPECT_EQ(BoxTexts().back(), QStringLiteral("Niewłaściwa nazwa centrali.")) << bad;
    EXPECT_EQ(boxes->Shown().back().caption, QStringLiteral("Błąd"));
  }
  EXPECT_FALSE(fs::exists(fs::path(Folder()).parent_path().parent_path() / "x.K5XX"));
  // No: nothing saved, the page closes.
  CloseWith({kIdNo});
  EXPECT_FALSE(d.TreeView1->isVisible());
}

TEST_F(K5SetupPabx, AfterAReadTheMatchingDefinitionIsSelectedOrNone) {
  RecorderOnUsb();
  WriteText(Folder() + "Zla.K5XX", std::string(500, '\0'));
  TK5Inst& d = Open();
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
  EXPECT_TRUE(BoxTexts().empty()) << "a file of the wrong size is skipped silently";

  // Keep the recorder's headers as a definition, then read again after changing ours.
  SetName("Rejestr");
  SetRec([](TK5InstRec& r) { r.Konfig.Centrala.Korekta = 7; });
  d.OpenPage(kK5PagePabx, kTitle);
  CloseWith({kIdYes, kIdNo});
  ASSERT_TRUE(fs::exists(Folder() + "Rejestr.K5XX"));
  SetRec([](TK5InstRec& r) {
    std::memset(&r.Konfig.Centrala, 0, sizeof r.Konfig.Centrala);
    r.Konfig.Centrala.Korekta = 3;
  });
  d.ComboBox1->setCurrentIndex(-1);
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("Rejestr.K5XX"));
  EXPECT_EQ(Live()->Centrala.Nazwa.Raw(), "Rejestr");
  EXPECT_EQ(int{Live()->Centrala.Korekta}, 3) << "the instance keeps its correction";

  // A definition whose headers differ matches nothing.
  auto k = Live();
  k->RBuf.Bytes[2048 + 5] ^= 1;
  ASSERT_EQ(WriteSettingsFile("Rejestr.K5XX", k.get(), sizeof(TKonfig)), static_cast<std::int64_t>(sizeof(TKonfig)));
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
}

TEST_F(K5SetupPabx, NewClearsTheDefinitionAndDeleteNeedsAChoice) {
  RecorderOnUsb();
  WriteText(Folder() + "A.K5XX", std::string(kK5PabxFileSize, '\0'));
  TK5Inst& d = Open();
  SetName("Stara");
  boxes->Answer(kIdNo);
  K5NewPabx(d);
  EXPECT_EQ(Live()->Centrala.Nazwa.Raw(), "");
  EXPECT_EQ(Live()->RBuf.Bytes[2048], 255);
  EXPECT_EQ(Live()->RBuf.Bytes[4095], 255);
  EXPECT_TRUE(d.TreeView1->isVisible());
  if (d.PreviewOpen()) d.SmdrPreviewOff();

  d.ComboBox1->setCurrentIndex(-1);
  K5DeletePabx(d);
  EXPECT_EQ(BoxTexts().back(), QStringLiteral("Tego nie można usunąć."));
  d.ComboBox1->setCurrentIndex(0);
  K5DeletePabx(d);
  EXPECT_FALSE(fs::exists(Folder() + "A.K5XX"));
  EXPECT_EQ(d.ComboBox1->count(), 0);
}

TEST_F(K5SetupPabx, TheDecoderMenuCallsThePlugInOncePerItem) {
  const std::string plugin = Folder() + "dekoder.XLL";
  fs::copy_file(ORV_TEST_XLL, plugin);
  // Held open here, so that the dialog's own load and unload find this copy and its counters.
  void* held = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(held, nullptr) << ::dlerror();
  auto calls = reinterpret_cast<void (*)(int*, int*)>(::dlsym(held, "XllTestCalls"));
  ASSERT_NE(calls, nullptr);

  TK5Inst& d = Open();
  ASSERT_EQ(d.Decoder->count(), 2);
  EXPECT_EQ(d.Decoder->itemText(0), QStringLiteral("Domyślny dekoder ASCII wg definicji centrali"));
  d.Decoder->setCurrentIndex(0);
  EXPECT_FALSE(K5DecoderMenuEnabled(d));
  K5DecoderAbout(d);
  int about = -1, change = -1;
  calls(&about, &change);
  EXPECT_EQ(about, 0);

  d.Decoder->setCurrentIndex(1);
  EXPECT_TRUE(K5DecoderMenuEnabled(d));
  K5DecoderAbout(d);
  K5DecoderChange(d);
  K5DecoderChange(d);
  calls(&about, &change);
  EXPECT_EQ(about, 1);
  EXPECT_EQ(change, 2);
  ::dlclose(held);

  // A library that does not load does nothing.
  WriteText(Folder() + "zepsuty.XLL", "not a library");
  K5LoadDecoderList(d);
  d.Decoder->setCurrentIndex(d.Decoder->findText(QStringLiteral("zepsuty.XLL")));
  K5DecoderAbout(d);
}

TEST_F(K5SetupPabx, TheFileViewerShowsTheSourceFileOrSaysItCannot) {
  WriteText(Folder() + "smdr.txt", "0001 12345 00:01:02\r\n\xb9\xea\r\n");
  TK5Inst& d = Open();
  TK5View view(&d);
  const QString path = QString::fromStdString(Folder() + "smdr.txt");
  EXPECT_TRUE(K5LoadSourceView(view, path));
  EXPECT_EQ(view.windowTitle(), QStringLiteral("Podgląd pliku \"") + path + QLatin1Char('"'));
  EXPECT_TRUE(view.RichEdit1->toPlainText().contains(QStringLiteral("ąę")));
  view.show();
  SaveScreenshot(&view, "TK5View", "source_file");
  EXPECT_FALSE(K5LoadSourceView(view, QStringLiteral("/nonexistent/x.txt")));
  EXPECT_EQ(view.windowTitle(), QStringLiteral("Błąd. Nie można otworzyć pliku \"/nonexistent/x.txt\""));
  EXPECT_TRUE(view.RichEdit1->toPlainText().isEmpty());
}

}  // namespace
}  // namespace orv::test
