// The settings-tree framework of the K5 setup dialog: node tags, key filters, the three inline
// editors, Enter, the commit contract, pages opened, closed and initialised, and the keys that
// steer the SMDR preview.
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstring>

#include "k5/UK5Config.h"
#include "tests/support/K5SetupTestKit.h"
#include "ui/k5setup/UK5SmdrForm.h"

namespace orv::test {
namespace {

TEST(K5NodeTag, PacksThreeMaskedBytesAndUnpacksThem) {
  const struct {
    unsigned a, b, c;
    std::uint32_t tag;
  } cases[] = {{0, 0, 0, 0},         {2, 0, 1, 0x020001},   {7, 255, 8, 0x07FF08},
               {0x1FF, 0x100, 0x3AB, 0xFF00AB}, {10, 3, 12, 0x0A030C}};
  for (const auto& c : cases) {
    EXPECT_EQ(PackNodeTag(c.a, c.b, c.c), c.tag);
    const TK5NodeTag t = UnpackNodeTag(c.tag);
    EXPECT_EQ(t.a, c.a & 0xFF);
    EXPECT_EQ(t.b, c.b & 0xFF);
    EXPECT_EQ(t.c, c.c & 0xFF);
  }
}

TEST(K5KeyFilter, PassesReplacesOrDropsEachCharacter) {
  using F = TK5KeyFilter;
  const struct {
    F filter;
    char16_t in;
    char16_t out;  // 0: not typed
  } cases[] = {
      {F::EnterOnly, 'x', 'x'},    {F::EnterOnly, '.', '.'},    {F::SignedNumber, '.', ','},
      {F::SignedNumber, 'x', 0},   {F::SignedNumber, '-', '-'}, {F::SignedNumber, '+', '+'},
      {F::SignedNumber, '7', '7'}, {F::SignedNumber, ' ', 0},   {F::Hex, 'a', 'A'},
      {F::Hex, 'f', 'F'},          {F::Hex, 'g', 0},            {F::Hex, 'x', 0},
      {F::Hex, '$', '$'},          {F::Hex, ';', ';'},          {F::Hex, 'C', 'C'},
      {F::DigitsStar, '*', '*'},   {F::DigitsStar, '9', '9'},   {F::DigitsStar, 'a', 0},
      {F::DigitsStar, '#', 0},     {F::Hex, 8, 8},              {F::DigitsStar, 13, 13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(K5FilterKey(c.filter, QChar(c.in)).unicode(), c.out)
        << int(c.filter) << " " << char(c.in);
}

TEST(K5ComboOpen, NumbersBelowTheThresholdAndEntriesFromIt) {
  const struct {
    int value, threshold;
    const char* number;
    int entry;
  } cases[] = {{0, 255, "0", -1}, {254, 255, "254", -1}, {255, 255, "", 0}, {258, 255, "", 3},
               {0, 40, "1", -1},  {39, 40, "40", -1},    {40, 40, "", 0},   {43, 40, "", 3}};
  for (const auto& c : cases) {
    int entry = -2;
    EXPECT_EQ(K5ComboOpenNumber(c.value, c.threshold, entry), QString::fromLatin1(c.number));
    EXPECT_EQ(entry, c.entry) << c.value << "/" << c.threshold;
  }
}

class K5SetupTree : public K5SetupTest {
 protected:
  TK5Inst& OpenPorts() {
    TK5Inst& d = Open();
    d.OpenPage(kK5PagePorts, QStringLiteral("Edycja nastaw portów rejestratora"));
    return d;
  }
  int Node(std::uint32_t tag) {
    TK5TreeModel* m = dlg->TreeNodes;
    for (int n = 1; n < m->Count(); ++n)
      if (m->Tag(n) == tag) return n;
    return -1;
  }
  void Launch(std::uint32_t tag) {
    const int n = Node(tag);
    ASSERT_GE(n, 0);
    dlg->SelectNode(n);
    dlg->LaunchEditor(n);
  }
  // Enter in the open editor, then Timer2's tick.
  void Enter(QWidget* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(dlg->Timer2->isActive());
    dlg->Timer2Timer();
  }
};

TEST_F(K5SetupTree, OpeningAPageCoversTheDialogAndClosingKeepsItsNumber) {
  TK5Inst& d = Open();
  EXPECT_EQ(d.TreePage(), kK5PageNone);
  d.OpenPage(kK5PagePorts, QStringLiteral("Edycja nastaw portów"));
  EXPECT_TRUE(d.PageOpen());
  EXPECT_FALSE(d.ToolBar1->isHidden());
  EXPECT_TRUE(d.ToolButton5->isHidden()) << "only on the PABX page";
  EXPECT_EQ(d.TreeView1->width(), d.width());
  EXPECT_EQ(d.TreePage(), kK5PagePorts);
  EXPECT_EQ(d.StatusText(), QStringLiteral("Edycja nastaw portów"));
  EXPECT_EQ(d.TreeView1->contextMenuPolicy(), Qt::NoContextMenu);
  d.ToolButton1->click();
  EXPECT_FALSE(d.PageOpen());
  EXPECT_TRUE(d.ToolBar1->isHidden());
  EXPECT_TRUE(d.TreeView1->isHidden());
  EXPECT_EQ(d.StatusText(), QString());
  EXPECT_EQ(d.TreePage(), kK5PagePorts);

  d.OpenPage(kK5PagePabx, QStringLiteral("Edycja nastaw centrali telefonicznej"));
  EXPECT_FALSE(d.ToolButton5->isHidden());
  EXPECT_FALSE(d.ToolButton6->isEnabled());
  EXPECT_EQ(d.TreePage(), kK5PagePabx);
  SaveScreenshot(&d, QStringLiteral("TK5Inst"), QStringLiteral("pabx-toolbar"));
}

TEST_F(K5SetupTree, EnterCommitsTheEditorAndTheTreeKeepsTheFocus) {
  TK5Inst& d = OpenPorts();
  Launch(PackNodeTag(0, 4, 1));
  ASSERT_NE(d.Edit, nullptr);
  EXPECT_TRUE(d.Edit->hasFocus());
  EXPECT_EQ(d.Edit->maxLength(), 6);
  EXPECT_EQ(d.Edit->width(), 49);
  d.Edit->selectAll();
  QTest::keyClicks(d.Edit, QStringLiteral("P05"));
  Enter(d.Edit);
  EXPECT_EQ(d.Edit, nullptr);
  EXPECT_TRUE(d.TreeView1->hasFocus());
  EXPECT_EQ(K5GetPortId(kInst, 4), "P05");
  EXPECT_EQ(d.TreeNodes->Text(Node(PackNodeTag(0, 4, 1))), QStringLiteral("Port Id              : P05"));
}

TEST_F(K5SetupTree, LeavingAnEditorAnyOtherWayCommitsAsWell) {
  TK5Inst& d = OpenPorts();
  Launch(PackNodeTag(1, 0, 6));
  ASSERT_NE(d.Edit, nullptr);
  QTest::keyClicks(d.Edit, QStringLiteral("Miasto"));
  d.TreeView1->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(d.Edit, nullptr);
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(k.Port[0].LineName.Get(), "Miasto");
}

TEST_F(K5SetupTree, KeyFiltersReplaceAndDropWhatIsTyped) {
  TK5Inst& d = OpenPorts();
  // The alarm percent takes signed numbers.
  Launch(PackNodeTag(7, 0, 3));
  ASSERT_NE(d.Edit, nullptr);
  d.Edit->clear();
  QTest::keyClicks(d.Edit, QStringLiteral("x1.x"));
  EXPECT_EQ(d.Edit->text(), QStringLiteral("1,"));
  // Hex in an editable list, digits and star in a text editor.
  QComboBox* c = d.CreateTreeComboBox(kK5CommitPorts, 10, 10, 100, PackNodeTag(99, 0, 1), 300,
                                      {}, kK5ComboEditable, 255, kK5NoFieldNo);
  ASSERT_NE(c->lineEdit(), nullptr);
  QTest::keyClicks(c->lineEdit(), QStringLiteral("a1xg;$"));
  EXPECT_EQ(c->currentText(), QStringLiteral("A1;$"));
  QLineEdit* e = d.CreateTreeEdit(kK5CommitPorts, 10, 10, 100, 10, PackNodeTag(99, 0, 1),
                                  QString(), false, false, true);
  QTest::keyClicks(e, QStringLiteral("x*5a#"));
  EXPECT_EQ(e->text(), QStringLiteral("*5"));
  // The last filter named wins.
  e = d.CreateTreeEdit(kK5CommitPorts, 10, 10, 100, 10, PackNodeTag(99, 0, 1), QString(), true,
                       true, false);
  QTest::keyClicks(e, QStringLiteral("a.,"));
  EXPECT_EQ(e->text(), QStringLiteral("A"));
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(K5SetupTree, ListsOpenOnTheirValueAndAFixedListBeyondItsEndStoresZero) {
  TK5Inst& d = OpenPorts();
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) { r.Konfig.Port[2].PortPrefixRule[1].Mode = 3; }));
  Launch(PackNodeTag(4, 2, 2));
  ASSERT_NE(d.ComboBox, nullptr);
  EXPECT_EQ(d.ComboBox->count(), 3);
  EXPECT_EQ(d.ComboBox->currentIndex(), 0);
  Enter(d.ComboBox);
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(k.Port[2].PortPrefixRule[1].Mode, 0);

  // An editable list: a number below the threshold, an entry from it, the field number after ";".
  static const char* const entries[] = {"Pole wyłączone", "Drugie"};
  const TK5List list{entries, 1};
  QComboBox* c = d.CreateTreeComboBox(kK5CommitPabx, 0, 0, 120, 1, 4, list, kK5ComboEditable, 40, 7);
  EXPECT_EQ(c->currentText(), QStringLiteral("5;7"));
  c = d.CreateTreeComboBox(kK5CommitPabx, 0, 0, 120, 1, 41, list, kK5ComboEditable, 40, kK5NoFieldNo);
  EXPECT_EQ(c->currentText(), QStringLiteral("Drugie"));
  c = d.CreateTreeComboBox(kK5CommitPabx, 0, 0, 120, 1, 9, list, kK5ComboFixed, 255, kK5NoFieldNo);
  EXPECT_EQ(c->currentIndex(), 0);
  EXPECT_FALSE(c->isEditable());
}

TEST_F(K5SetupTree, NoContextMenuOpensOverAnEditor) {
  TK5Inst& d = OpenPorts();
  Launch(PackNodeTag(0, 0, 1));
  ASSERT_NE(d.Edit, nullptr);
  // Should a menu open after all, it is closed so that the test ends.
  QTimer::singleShot(0, [] {
    if (QWidget* p = QApplication::activePopupWidget()) p->close();
  });
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), d.Edit->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(d.Edit, &menu);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(d.Edit->contextMenuPolicy(), Qt::PreventContextMenu);
  Launch(PackNodeTag(0, 0, 3));
  ASSERT_NE(d.CheckBox, nullptr);
  EXPECT_EQ(d.CheckBox->contextMenuPolicy(), Qt::PreventContextMenu);
  EXPECT_EQ(d.CheckBox->width(), 200);
}

TEST_F(K5SetupTree, ACommitThatShowsABoxRunsOnce) {
  TK5Inst& d = OpenPorts();
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) { r.Konfig.Port[0].PortTimeCorr = 7; }));
  Launch(PackNodeTag(1, 0, 8));
  QLineEdit* editor = d.Edit;
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("40000"));
  boxes->OnShow([&](const ShownBox&) {
    // The box takes the focus: the editor, detached already, must not commit again (were it to,
    // it would now store the valid 5).
    editor->setText(QStringLiteral("5"));
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(editor, &out);
    d.TreeView1->setFocus();
  });
  Enter(editor);
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Wartość spoza zakresu od -32768 do 32767."));
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  EXPECT_EQ(int{k.Port[0].PortTimeCorr}, 7);
  EXPECT_EQ(d.Edit, nullptr);
}

TEST_F(K5SetupTree, ZastosujFollowsTheWholeConfigurationAgainstTheRecordersCopy) {
  RecorderOnUsb();
  TK5Inst& d = Open();
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  d.OpenPage(kK5PagePorts, QStringLiteral("x"));
  const std::string id = K5GetPortId(kInst, 3);
  auto commitId = [&](const QString& text) {
    Launch(PackNodeTag(0, 3, 1));
    d.Edit->setText(text);
    Enter(d.Edit);
  };
  commitId(QString::fromStdString(id));
  EXPECT_FALSE(d.Zastosuj->isEnabled()) << "a value equal to the recorder's";
  commitId(QStringLiteral("Z9"));
  EXPECT_TRUE(d.Zastosuj->isEnabled());
  commitId(QString::fromStdString(id));
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  // A PC-side byte counts as much as one of the image.
  Launch(PackNodeTag(1, 3, 6));
  d.Edit->setText(QStringLiteral("Linia"));
  Enter(d.Edit);
  EXPECT_TRUE(d.Zastosuj->isEnabled());
}

TEST_F(K5SetupTree, InitialisingAsksFirstAndNoChangesNothing) {
  TK5Inst& d = OpenPorts();
  ASSERT_TRUE(K5SetPortId(kInst, 0, "101"));
  boxes->Answer(kIdNo);
  d.ToolButton2->click();
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Czy inicjować ? Wszystkie ustawienia zostaną utracone."));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(boxes->Shown()[0].Buttons(), kMbYesNo);
  EXPECT_EQ(K5GetPortId(kInst, 0), "101");
  // A time-out is no Yes either.
  d.ToolButton2->click();
  EXPECT_EQ(K5GetPortId(kInst, 0), "101");
  boxes->Answer(kIdYes);
  d.ToolButton2->click();
  EXPECT_EQ(K5GetPortId(kInst, 0), "......");
  EXPECT_EQ(d.TreeNodes->Text(Node(PackNodeTag(0, 0, 1))), QStringLiteral("Port Id              : ......"));

  // The PABX page: the headers to unused and the definition header cleared.
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) { r.Konfig.Centrala.Nazwa.SetRaw("X"); }));
  d.OpenPage(kK5PagePabx, QStringLiteral("x"));
  boxes->Answer(kIdYes);
  d.InitialisePage();
  TKonfig k;
  ASSERT_TRUE(ReadK5Konfig(kInst, k));
  for (int h = 0; h < 16; ++h)
    for (int i = 0; i < 128; ++i)
      ASSERT_EQ(k.RBuf.Bytes[2048 + h * 128 + i], i < 2 ? 0 : 0xFF) << h << ":" << i;
  EXPECT_EQ(k.Centrala.Nazwa.Length(), 0u);
}

TEST_F(K5SetupTree, ClosingTheExtensionsPageOffersAWriteWhenTheConfigurationChanged) {
  RecorderOnLoop();
  TK5Inst& d = Open();
  d.Timer1->start();
  d.OpenPage(kK5PageExtensions, QStringLiteral("Edycja nastaw rozszerzeń"));
  boxes->Answer(kIdYes);
  d.ClosePage();
  EXPECT_FALSE(d.Timer1->isActive());
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text,
            QStringLiteral("Ustawienia roszerzeń uległy zmianie. Czy zaprogramować rejestrator ?"));
  EXPECT_EQ(CountCommand(0x10), 143);
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  // Nothing changed since the write: no question.
  d.OpenPage(kK5PageExtensions, QStringLiteral("x"));
  d.ClosePage();
  EXPECT_EQ(boxes->Shown().size(), 1u);
}

TEST_F(K5SetupTree, KeysOfTheTreeSteerTheSmdrPreview) {
  RecorderOnPty();
  TK5Inst& d = Open();
  d.SmdrPreviewOn();
  ASSERT_NE(d.Smdr, nullptr);
  EXPECT_EQ(d.Smdr->Mask, 255);
  d.OpenPage(kK5PagePorts, QStringLiteral("x"));
  d.TreeView1KeyPress(QLatin1Char('+'));
  EXPECT_EQ(d.Smdr->LMask, (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << "no mask chosen";
  d.TreeView1KeyPress(QLatin1Char('2'));
  EXPECT_EQ(d.Smdr->Mask, 1);
  d.TreeView1KeyPress(QLatin1Char('+'));
  d.TreeView1KeyPress(QLatin1Char('-'));
  d.TreeView1KeyPress(QLatin1Char('-'));
  EXPECT_EQ(d.Smdr->LMask[1], 255) << "8 bits, wrapping";
  QTest::keyClick(d.TreeView1, Qt::Key_4);
  EXPECT_EQ(d.Smdr->Mask, 3);
}

}  // namespace
}  // namespace orv::test
