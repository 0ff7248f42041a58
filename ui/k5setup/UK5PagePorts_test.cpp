// The ports page of the K5 setup dialog: its nodes, value texts and commits, the alarm and
// correction rules, the mode check against the extension modules, copying and dragging ports.
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cstring>

#include "k5/UK5Config.h"
#include "ui/k5setup/UK5Copy.h"
#include "tests/support/K5SetupTestKit.h"

namespace orv::test {
namespace {

class K5SetupPorts : public K5SetupTest {
 protected:
  TK5Inst& OpenPorts(std::uint8_t portCount = 0) {
    TK5Inst& d = Open();
    d.Hardware[0] = portCount;
    d.Par[0]->setText(QStringLiteral("10'000"));
    d.OpenPage(kK5PagePorts, QStringLiteral("Edycja nastaw portów rejestratora"));
    return d;
  }
  int Node(std::uint32_t tag) {
    for (int n = 1; n < dlg->TreeNodes->Count(); ++n)
      if (dlg->TreeNodes->Tag(n) == tag) return n;
    return -1;
  }
  QString Text(std::uint32_t tag) { return dlg->TreeNodes->Text(Node(tag)); }
  // Opens the node's editor, sets its value and commits it as Enter does.
  void Commit(std::uint32_t tag, const QString& text) {
    const int n = Node(tag);
    ASSERT_GE(n, 0);
    dlg->SelectNode(n);
    dlg->LaunchEditor(n);
    if (dlg->Edit != nullptr) dlg->Edit->setText(text);
    else FAIL() << "no text editor";
    dlg->Timer2Timer();
  }
  void CommitIndex(std::uint32_t tag, int index) {
    const int n = Node(tag);
    ASSERT_GE(n, 0);
    dlg->SelectNode(n);
    dlg->LaunchEditor(n);
    ASSERT_NE(dlg->ComboBox, nullptr);
    dlg->ComboBox->setCurrentIndex(index);
    dlg->Timer2Timer();
  }
  void CommitCheck(std::uint32_t tag, bool on) {
    const int n = Node(tag);
    ASSERT_GE(n, 0);
    dlg->SelectNode(n);
    dlg->LaunchEditor(n);
    ASSERT_NE(dlg->CheckBox, nullptr);
    dlg->CheckBox->setChecked(on);
    dlg->Timer2Timer();
  }
  TKonfigPort Port(std::uint8_t p) {
    TKonfig k;
    EXPECT_TRUE(ReadK5Konfig(kInst, k));
    return k.Port[p];
  }
  std::vector<std::uint8_t> Entry(std::uint8_t p) {
    TKonfig k;
    EXPECT_TRUE(ReadK5Konfig(kInst, k));
    return {k.RBuf.Bytes + p * 8, k.RBuf.Bytes + p * 8 + 8};
  }
  // Runs the copy dialog with a range when it opens.
  void CopyTo(int from, int to, QString* caption = nullptr) {
    QTimer::singleShot(0, [this, from, to, caption] {
      TK5Copy* c = dlg->Copy;
      ASSERT_NE(c, nullptr);
      if (caption != nullptr) *caption = c->windowTitle();
      c->UpDown1->setValue(from);
      c->UpDown2->setValue(to);
      c->BitBtn1->click();
    });
    dlg->ToolButton4->click();
  }
  int Descendants(int node) {
    int n = 1;
    for (int i = 0; i < dlg->TreeNodes->ChildCount(node); ++i)
      n += Descendants(dlg->TreeNodes->Child(node, i));
    return n;
  }
};

TEST_F(K5SetupPorts, APortCountOfZeroGives256PortsOf66Nodes) {
  TK5Inst& d = OpenPorts(0);
  TK5TreeModel& m = *d.TreeNodes;
  ASSERT_EQ(m.ChildCount(-1), 4);  // "Porty" and the three groups
  EXPECT_EQ(m.Text(m.Child(-1, 0)), QStringLiteral("Porty"));
  const int root = m.Child(-1, 0);
  ASSERT_EQ(m.ChildCount(root), 256);
  EXPECT_EQ(m.Text(m.Child(root, 0)), QStringLiteral("Port 001"));
  EXPECT_EQ(m.Text(m.Child(root, 255)), QStringLiteral("Port 256"));
  for (int p = 0; p < 256; ++p) ASSERT_EQ(Descendants(m.Child(root, p)), 66) << p;
  EXPECT_EQ(m.Count(), 1 + 256 * 66 + 9 + 3 + 4);
  EXPECT_EQ(m.Text(m.Child(-1, 1)), QStringLiteral("Bufor rejestratora"));
  EXPECT_EQ(m.Text(m.Child(-1, 2)), QStringLiteral("Opcje odczytu"));
  EXPECT_EQ(m.Text(m.Child(-1, 3)), QStringLiteral("Opcje rejestratora"));

  // The order inside a port: its six items, "Szczegóły" with "Port", items 2-12, "Prefiksy".
  const int port = m.Child(root, 7);
  EXPECT_EQ(m.Text(m.Child(port, 0)), QStringLiteral("Port Id              : ......"))
      << "a zero entry";
  const int details = m.Child(port, 6);
  EXPECT_EQ(m.Text(details), QStringLiteral("Szczegóły"));
  EXPECT_EQ(m.Text(m.Child(details, 0)), QStringLiteral("Port"));
  EXPECT_EQ(m.Tag(m.Child(details, 0)), PackNodeTag(9, 7, 0));
  EXPECT_EQ(m.Tag(m.Child(details, 1)), PackNodeTag(1, 7, 2));
  EXPECT_EQ(m.Text(m.Child(details, 12)), QStringLiteral("Prefiksy"));
  EXPECT_EQ(m.Text(m.Child(m.Child(details, 12), 3)), QStringLiteral("Prefiks 4"));

  d.Hardware[0] = 32;
  d.OpenPage(kK5PagePorts, QStringLiteral("x"));
  EXPECT_EQ(m.ChildCount(m.Child(-1, 0)), 32);
}

TEST_F(K5SetupPorts, ValueTextsFollowTheRecord) {
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) {
    TKonfigPort& p = r.Konfig.Port[1];
    p.LineName.Set("Łódź 1");
    p.PortPlan = 0x12;  // plan C
    p.PortTimeCorr = 5;
    p.PortPulseCorr = -3;
    p.PortChargeCorr = 12500;
    p.PortOutPrefix.SetRaw("0>");
    p.PortPrefixRule[2].Prefix.SetRaw("P3");
    p.PortPrefixRule[2].Owner = 0x0A;  // owner 3
  }));
  ASSERT_TRUE(K5SetPortId(kInst, 1, "K1"));
  ASSERT_TRUE(K5SetPortMode(kInst, 1, 1));
  ASSERT_TRUE(K5SetPortOutgoing(kInst, 1, 1));
  ASSERT_TRUE(K5SetPortKind(kInst, 1, 1));
  ASSERT_TRUE(K5SetNoRecordAlarmTime(kInst, 36000 * 3 + 5));
  ASSERT_TRUE(K5SetPabxLinkCheck(kInst, 1));
  OpenPorts();
  const struct {
    std::uint32_t tag;
    const char* text;
  } cases[] = {
      {PackNodeTag(0, 1, 1), "Port Id              : K1"},
      {PackNodeTag(0, 1, 2), "Tryb obsługi         : Buforowanie"},
      {PackNodeTag(0, 1, 3), "Rozmowy wychodzące   : Rejestrowane"},
      {PackNodeTag(0, 1, 4), "Rozmowy przychodzące : Nie rejestrowane"},
      {PackNodeTag(9, 1, 1), "Port                : Poza centralą"},
      {PackNodeTag(9, 1, 3), "Odbiornik DTMF      : Wyłączony"},
      {PackNodeTag(9, 1, 9), "Nagrywanie rozmów   : Wyłączone"},
      {PackNodeTag(1, 1, 2), "Właściciel portu    : Właściciel 1"},
      {PackNodeTag(1, 1, 6), "Nazwa linii         : Łódź 1"},
      {PackNodeTag(1, 1, 7), "Plan taryfikacji    : Plan taryf C"},
      {PackNodeTag(1, 1, 8), "Korekta czasu +/-   : +5"},
      {PackNodeTag(1, 1, 9), "Korekta impulsów +/-: -3"},
      {PackNodeTag(1, 1, 10), "Korekta opłaty +/-  : +1,25"},
      {PackNodeTag(1, 1, 11), "Korekta numeru +>xx : 0>"},
      {PackNodeTag(5, 1, 3), "Właściciel prefiksu : Właściciel 3"},
      {PackNodeTag(5, 1, 8), "Korekta numeru +>xx : P3"},  // each prefix its own
      {PackNodeTag(4, 1, 8), "Korekta numeru +>xx : "},
      {PackNodeTag(7, 0, 3), "Alarm przepełnienia bufora %        : --"},
      {PackNodeTag(7, 0, 8), "Alarm braku rejestracji             : 3 godzin(y)(a)"},
      {PackNodeTag(8, 0, 1), "Przelicz czas końca rozmowy na czas rozpoczęcia : Nie"},
      {PackNodeTag(10, 0, 1), "Kontrola podłączenia centrali : Tak"},
      {PackNodeTag(10, 0, 2), "Sygnalizacja zajętości bufora : Nie"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.tag), QString::fromUtf8(c.text));
}

TEST_F(K5SetupPorts, TheAlarmPercentIsStoredAsAShareOfTheCapacity) {
  OpenPorts();
  const struct {
    const char* typed;
    std::uint32_t level;
    const char* shown;
  } cases[] = {{"80", 8000, "80%"}, {"-1", 9900, "99%"}, {"0", 0, "--"},
               {"5", 500, "5%"},    {"x", 0, "--"},     {"100", 1000, "10%"}};  // two characters
  for (const auto& c : cases) {
    Commit(PackNodeTag(7, 0, 3), QString::fromLatin1(c.typed));
    EXPECT_EQ(K5GetBufferAlarmLevel(kInst), c.level) << c.typed;
    EXPECT_EQ(Text(PackNodeTag(7, 0, 3)),
              QStringLiteral("Alarm przepełnienia bufora %        : ") + QString::fromLatin1(c.shown))
        << c.typed;
  }
  // The editor opens on the percent.
  Commit(PackNodeTag(7, 0, 3), QStringLiteral("80"));
  dlg->LaunchEditor(Node(PackNodeTag(7, 0, 3)));
  EXPECT_EQ(dlg->Edit->text(), QStringLiteral("80"));
  dlg->FreeEditors();
  // A capacity that cannot be read: "--" and level 0.
  dlg->Par[0]->setText(QString());
  Commit(PackNodeTag(7, 0, 3), QStringLiteral("50"));
  EXPECT_EQ(K5GetBufferAlarmLevel(kInst), 0u);
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(K5SetupPorts, TheNoRecordAlarmTakesHoursAndRefusesNegativeOnes) {
  OpenPorts();
  Commit(PackNodeTag(7, 0, 8), QStringLiteral("12"));
  EXPECT_EQ(K5GetNoRecordAlarmTime(kInst), 432000u);
  EXPECT_EQ(Text(PackNodeTag(7, 0, 8)), QStringLiteral("Alarm braku rejestracji             : 12 godzin(y)(a)"));
  Commit(PackNodeTag(7, 0, 8), QStringLiteral("-1"));
  EXPECT_EQ(K5GetNoRecordAlarmTime(kInst), 432000u);
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Wartość spoza zakresu od 0 do 99."));
  Commit(PackNodeTag(7, 0, 8), QStringLiteral("0"));
  EXPECT_EQ(Text(PackNodeTag(7, 0, 8)), QStringLiteral("Alarm braku rejestracji             : --"));
}

TEST_F(K5SetupPorts, CorrectionsOutsideSixteenBitsKeepTheOldValue) {
  OpenPorts();
  const struct {
    std::uint8_t section, item;
    const char* typed;
    std::int16_t stored;
    bool box;
  } cases[] = {{1, 8, "-250", -250, false}, {1, 8, "40000", -250, true},
               {1, 9, "+12", 12, false},    {1, 9, "99999", 12, true},
               {1, 8, "12x", 12, false},    {3, 5, "32767", 32767, false},
               {6, 6, "-9999", -9999, false}, {6, 6, "32768", -9999, true}};
  for (const auto& c : cases) {
    boxes->Clear();
    Commit(PackNodeTag(c.section, 5, c.item), QString::fromLatin1(c.typed));
    const TKonfigPort p = Port(5);
    std::int16_t got = 0;
    if (c.section == 1) got = c.item == 8 ? p.PortTimeCorr : p.PortPulseCorr;
    else got = c.item == 5 ? p.PortPrefixRule[c.section - 3].TimeCorr : p.PortPrefixRule[c.section - 3].PulseCorr;
    EXPECT_EQ(got, c.stored) << c.typed;
    EXPECT_EQ(boxes->Shown().size(), c.box ? 1u : 0u) << c.typed;
  }
  Commit(PackNodeTag(1, 5, 10), QStringLiteral("1.5"));
  EXPECT_EQ(std::int64_t{Port(5).PortChargeCorr}, 15000);
  EXPECT_EQ(Text(PackNodeTag(1, 5, 10)), QStringLiteral("Korekta opłaty +/-  : +1,5"));
}

TEST_F(K5SetupPorts, TextsAreCutToTheirFieldsAndTheIdentifierToSix) {
  OpenPorts();
  Commit(PackNodeTag(0, 0, 1), QStringLiteral("ABCDEF"));
  EXPECT_EQ(K5GetPortId(kInst, 0), "ABCDEF");
  dlg->LaunchEditor(Node(PackNodeTag(1, 0, 6)));
  EXPECT_EQ(dlg->Edit->maxLength(), 16);
  dlg->Edit->setText(QStringLiteral("Zażółć gęślą jaźń 123"));  // longer than the editor allows
  dlg->Timer2Timer();
  EXPECT_EQ(Port(0).LineName.Get(), "Zażółć gęślą jaź");
  Commit(PackNodeTag(3, 0, 1), QStringLiteral("0048*"));
  EXPECT_EQ(Port(0).PortPrefixRule[0].Pattern.Get(), "0048*");
}

TEST_F(K5SetupPorts, CurrentModesNeedAnExtensionModuleThatServesThePort) {
  OpenPorts();
  auto module = [](std::uint8_t ports, std::uint8_t from) {
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      std::uint8_t* e = r.Konfig.RBuf.Bytes + 4160;
      e[0] = static_cast<std::uint8_t>(0x10 | ports);
      e[1] = 0x12;
      e[2] = 0x30;
      e[3] = from;
    }));
  };
  const QString refusal = QStringLiteral(
      "Nie można ustawić takiego trybu pracy portu ponieważ nie zostało zainstalowane odpowiednie "
      "rozszerzenie rejestratora lub port nie jest w zakresie obsługi modułu rozszerzającego.");
  module(8, 16);
  CommitIndex(PackNodeTag(0, 20, 2), 3);  // "Prąd"
  EXPECT_EQ(K5GetPortMode(kInst, 20), 3);
  EXPECT_TRUE(boxes->Shown().empty());
  CommitIndex(PackNodeTag(0, 24, 2), 2);  // beyond the module's eight ports
  EXPECT_EQ(K5GetPortMode(kInst, 24), 0);
  module(4, 16);
  CommitIndex(PackNodeTag(0, 20, 2), 1);
  CommitIndex(PackNodeTag(0, 20, 2), 3);
  EXPECT_EQ(K5GetPortMode(kInst, 20), 1);
  ASSERT_EQ(boxes->Shown().size(), 2u);
  EXPECT_EQ(boxes->Shown()[1].text, refusal);
  EXPECT_EQ(boxes->Shown()[1].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(boxes->Shown()[1].flags, 64u);
  // "Wyłączony" and "Buforowanie" need nothing.
  CommitIndex(PackNodeTag(0, 200, 2), 1);
  EXPECT_EQ(K5GetPortMode(kInst, 200), 1);
}

TEST_F(K5SetupPorts, ChecksStoreFlagsAndTheReadOptions) {
  OpenPorts();
  CommitCheck(PackNodeTag(0, 9, 5), true);
  EXPECT_EQ(K5GetPortNotConnected(kInst, 9), 1);
  CommitCheck(PackNodeTag(1, 9, 4), true);
  EXPECT_EQ(K5GetPortZeroPulses(kInst, 9), 1);
  CommitCheck(PackNodeTag(7, 0, 2), true);
  EXPECT_EQ(K5GetRecAscii(kInst), 1);
  CommitCheck(PackNodeTag(8, 0, 2), true);
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(k.Centrala.Korekta, kKorektaRepeatAccountCode);
  CommitCheck(PackNodeTag(10, 0, 3), true);
  EXPECT_EQ(K5GetNewHeaderSignal(kInst), 1);
  // The receivers' boxes store nothing.
  const std::vector<std::uint8_t> before = Entry(9);
  CommitCheck(PackNodeTag(9, 9, 3), true);
  EXPECT_EQ(Entry(9), before);
  EXPECT_EQ(Text(PackNodeTag(9, 9, 3)), QStringLiteral("Odbiornik DTMF      : Wyłączony"));
}

TEST_F(K5SetupPorts, CopyingNumbersTheIdentifiersOfTheTargets) {
  OpenPorts();
  ASSERT_TRUE(K5SetPortId(kInst, 0, "101"));
  ASSERT_TRUE(K5SetPortMode(kInst, 0, 1));
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) { r.Konfig.Port[0].LineName.SetRaw("L1"); }));
  ASSERT_TRUE(K5SetPortId(kInst, 4, "KEEP"));
  dlg->SelectNode(Node(PackNodeTag(1, 0, 6)));  // any node of port 1 names it
  QString caption;
  CopyTo(1, 4, &caption);
  EXPECT_EQ(caption, QStringLiteral("Kopiuj nastawy portu 001"));
  EXPECT_EQ(K5GetPortId(kInst, 0), "101");
  EXPECT_EQ(K5GetPortId(kInst, 1), "102");
  EXPECT_EQ(K5GetPortId(kInst, 2), "103");
  EXPECT_EQ(K5GetPortId(kInst, 3), "104");
  EXPECT_EQ(K5GetPortId(kInst, 4), "KEEP");
  for (std::uint8_t t = 1; t <= 3; ++t) {
    EXPECT_EQ(K5GetPortMode(kInst, t), 1);
    EXPECT_EQ(Port(t).LineName.Get(), "L1");
  }
  EXPECT_EQ(Text(PackNodeTag(0, 3, 1)), QStringLiteral("Port Id              : 104"));

  const struct {
    const char* source;
    int from, to;
    std::vector<std::string> targets;
  } cases[] = {{"007", 8, 9, {"008", "009"}},
               {"A12", 8, 9, {"A12", "A12"}},
               {"999999", 8, 9, {"100000", "100000"}},  // 1,000,000 keeps its first six
               {"0", 8, 8, {"0"}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(K5SetPortId(kInst, 5, c.source));
    dlg->SelectNode(Node(PackNodeTag(0, 5, 0)));
    CopyTo(c.from, c.to);
    for (int t = c.from; t <= c.to; ++t)
      EXPECT_EQ(K5GetPortId(kInst, static_cast<std::uint8_t>(t - 1)), c.targets[t - c.from]) << c.source;
  }
  // A range that runs backwards copies nothing; no port node selected asks for one.
  ASSERT_TRUE(K5SetPortId(kInst, 10, "X"));
  dlg->SelectNode(Node(PackNodeTag(0, 5, 0)));
  CopyTo(12, 11);
  EXPECT_EQ(K5GetPortId(kInst, 10), "X");
  dlg->SelectNode(Node(PackNodeTag(7, 0, 1)));
  dlg->ToolButton4->click();
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Wskaż port którego nastawy chcesz skopiować."));
  dlg->SelectNode(dlg->TreeNodes->Child(-1, 0));  // "Porty"
  dlg->ToolButton4->click();
  EXPECT_EQ(boxes->Shown().size(), 2u);
}

TEST_F(K5SetupPorts, DraggingPortThreeOntoTenCopiesItsEntryAndRecord) {
  TK5Inst& d = OpenPorts();
  ASSERT_TRUE(K5SetPortId(kInst, 2, "P3"));
  ASSERT_TRUE(K5SetPortOwner(kInst, 2, 5));
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) {
    r.Konfig.Port[2].LineName.SetRaw("Trzy");
    r.Konfig.Port[2].PortPrefixRule[3].TimeCorr = 9;
  }));
  const std::vector<std::uint8_t> entry3 = Entry(2);
  const int port3 = Node(PackNodeTag(0, 2, 0));
  const int port10 = Node(PackNodeTag(0, 9, 0));
  EXPECT_FALSE(d.TreeView1DragOver(Node(PackNodeTag(0, 2, 1)), port10)) << "an item";
  EXPECT_FALSE(d.TreeView1DragOver(Node(PackNodeTag(9, 2, 0)), Node(PackNodeTag(9, 9, 0))))
      << "the group \"Port\"";
  EXPECT_FALSE(d.TreeView1DragOver(port3, d.TreeNodes->Child(-1, 0))) << "the root";
  ASSERT_TRUE(d.TreeView1DragOver(port3, port10));

  // Through the view, as a drop of the dragged node on the other.
  d.TreeView1->scrollTo(d.TreeNodes->IndexOf(port10));
  std::unique_ptr<QMimeData> data(d.TreeNodes->mimeData({d.TreeNodes->IndexOf(port3)}));
  const QPoint at = d.TreeView1->visualRect(d.TreeNodes->IndexOf(port10)).center();
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(d.TreeView1->viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(d.TreeView1->viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(d.TreeView1->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());

  EXPECT_EQ(Entry(9), entry3);
  const TKonfigPort p10 = Port(9), p3 = Port(2);
  EXPECT_EQ(0, std::memcmp(&p10, &p3, sizeof(TKonfigPort)));
  EXPECT_EQ(Port(9).LineName.Get(), "Trzy");
  EXPECT_EQ(Entry(2), entry3);
  EXPECT_EQ(Text(PackNodeTag(0, 9, 1)), QStringLiteral("Port Id              : P3"));
  // Onto itself: nothing.
  d.TreeView1EndDrag(port3, port3);
  EXPECT_EQ(Entry(2), entry3);
  // Not on another page.
  d.OpenPage(kK5PageModems, QStringLiteral("x"));
  EXPECT_FALSE(d.TreeView1DragOver(0, 1));
}

TEST_F(K5SetupPorts, TheEditorSitsInItsSectionsColumn) {
  TK5Inst& d = OpenPorts();
  d.TreeView1->expand(d.TreeNodes->IndexOf(Node(PackNodeTag(0, 0, 0))));
  const int charWidth = QFontMetrics(d.TreeView1->font()).horizontalAdvance(QLatin1Char('0'));
  const struct {
    std::uint32_t tag;
    int chars;
  } cases[] = {{PackNodeTag(0, 0, 1), 23}, {PackNodeTag(7, 0, 3), 38}, {PackNodeTag(8, 0, 1), 50},
               {PackNodeTag(10, 0, 1), 32}};
  for (const auto& c : cases) {
    const int n = Node(c.tag);
    d.TreeView1->scrollTo(d.TreeNodes->IndexOf(n));
    const QRect r = d.TreeView1->visualRect(d.TreeNodes->IndexOf(n));
    d.LaunchEditor(n);
    QWidget* e = d.Edit != nullptr ? static_cast<QWidget*>(d.Edit) : static_cast<QWidget*>(d.CheckBox);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(d.PozX - r.left() - (d.PozX - r.left()) % charWidth, c.chars * charWidth) << c.chars;
    EXPECT_EQ(d.PozY, r.top() - 2);
    d.FreeEditors();
  }
  // Screenshot: port 1 open with the mode list over its node.
  d.TreeView1->expandRecursively(d.TreeNodes->IndexOf(Node(PackNodeTag(0, 0, 0))));
  const int mode = Node(PackNodeTag(0, 0, 2));
  d.SelectNode(mode);
  d.TreeView1->scrollToTop();
  d.LaunchEditor(mode);
  SaveScreenshot(&d, QStringLiteral("TK5Inst"), QStringLiteral("porty"));
}

}  // namespace
}  // namespace orv::test
