// The modems page: value texts (the password masked), the string and number commits with their
// limits, and dialling the simulated recorder's modem (CONNECT, BUSY, Esc, hang-up).
#include <QCheckBox>
#include <QLineEdit>

#include "k5/UK5Config.h"
#include "k5/UK5Locked.h"
#include "ui/k5setup/UK5Hooks.h"
#include "tests/support/K5SetupTestKit.h"

namespace orv::test {
namespace {

// Drives the modems page of the setup dialog through its tree and editors and compares the result
// with the K5 accessors. Text finds a node by its packed tag; Edit selects that node and opens its
// editor, and Commit types into the editor and then calls Timer2Timer to store the entry. The
// dialling tests start a call with K5RemoteModemClick and call Timer3Timer themselves, so a commit
// or a poll happens at a known point of the test.
class K5SetupModems : public K5SetupTest {
 protected:
  TK5Inst& OpenModems() {
    TK5Inst& d = Open();
    d.First = false;
    d.OpenPage(kK5PageModems, QStringLiteral("Edycja nastaw modemów"));
    return d;
  }
  // The dialling tests call this before Open, so the simulated modem and the port mapping are in
  // place when the dialog is created.
  void ModemOnLoop(const char* dialAnswer) {
    peers::K5SimModemOptions o;
    o.dialAnswer = dialAnswer;
    UseLoop(kInst, true, o);
    MapPorts(kLoopDevice);
  }
  int Node(std::uint32_t tag) {
    for (int n = 0; n < dlg->TreeNodes->Count(); ++n)
      if (dlg->TreeNodes->Tag(n) == tag) return n;
    // The first node with the tag wins; -1 stands for a tag that the page did not build.
    return -1;
  }
  QString Text(std::uint8_t a, std::uint8_t c) { return dlg->TreeNodes->Text(Node(PackNodeTag(a, 0, c))); }
  QLineEdit* Edit(std::uint8_t a, std::uint8_t c) {
    const int n = Node(PackNodeTag(a, 0, c));
    dlg->SelectNode(n);
    dlg->LaunchEditor(n);
    return dlg->Edit;
  }
  void Commit(std::uint8_t a, std::uint8_t c, const QString& text) {
    QLineEdit* e = Edit(a, c);
    // A fatal assertion leaves this helper alone, not the calling test, which goes on to its own
    // checks.
    ASSERT_NE(e, nullptr);
    e->setText(text);
    dlg->Timer2Timer();
  }
};

TEST_F(K5SetupModems, ValuesShowWithThePasswordMasked) {
  SetRec([](TK5InstRec& r) {
    r.PcModemReset.SetRaw("ATZ");
    r.PcModemDial.SetRaw("ATDP");
    r.RemoteModemNumber.SetRaw("0221234567");
  });
  ASSERT_TRUE(K5SetModemInitStr(kInst, "AT&F0123456789AB"));  // 16: shown in full
  // Seven characters, so the node text below must show seven stars.
  ASSERT_TRUE(K5SetModemPassword(kInst, "tajne12"));
  ASSERT_TRUE(K5SetModemAutoDial(kInst, 1));
  ASSERT_TRUE(K5SetModemAutoDialHours(kInst, 12));
  ASSERT_TRUE(K5SetModemMaxMinutes(kInst, 30));
  OpenModems();
  const struct {
    std::uint8_t a, c;
    const char* text;
  } cases[] = {
      {0, 1, "Zerowanie modemu    : ATZ"},
      {0, 4, "Wybieranie numeru   : ATDP"},
      {1, 2, "Inicjowanie modemu  : AT&F0123456789AB"},
      {1, 1, "Zerowanie modemu    : "},
      {2, 1, "Numer zdalnego modemu       : 0221234567"},
      {2, 2, "Hasło dostępu               : *******"},
      {2, 3, "Oddzwonienie (tylko odczyt) : Nie"},
      {2, 5, "Automatyczne dzwonienie     : Tak"},
      {2, 6, "Co jaki czas dzwonienie auto: 12 godz."},
      {2, 7, "Czas połączenia MAX         : 30 min."},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.a, c.c), QString::fromUtf8(c.text));
  EXPECT_EQ(dlg->TreeNodes->Text(Node(PackNodeTag(2, 0, 0))), QStringLiteral("Parametry połączenia"));
  // The node text and the editor hide the password separately, the one with stars and the other
  // with its echo mode, so both are checked.
  QLineEdit* e = Edit(2, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->echoMode(), QLineEdit::Password);
  EXPECT_EQ(e->maxLength(), 8);
  dlg->FreeEditors();
  e = Edit(1, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->maxLength(), 16);
  EXPECT_EQ(e->echoMode(), QLineEdit::Normal);
  SaveScreenshot(dlg.get(), "TK5Inst", "modems");
  dlg->FreeEditors();
}

TEST_F(K5SetupModems, CommitsKeepTheirFieldsAndRefuseBytesOutOfRange) {
  OpenModems();
  Commit(2, 4, QStringLiteral("12345678901234567890"));  // 20 typed, 16 kept
  EXPECT_EQ(K5GetModemCallBackNumber(kInst), "1234567890123456");
  // 40 letters go in and 32 are kept.
  Commit(0, 2, QString(40, QLatin1Char('A')));
  std::string init;
  SetRec([&](TK5InstRec& r) { init = r.PcModemInit.Get(); });
  EXPECT_EQ(init, std::string(32, 'A'));
  Commit(2, 2, QStringLiteral("haslo"));
  EXPECT_EQ(K5GetModemPassword(kInst), "haslo");
  EXPECT_EQ(Text(2, 2), QStringLiteral("Hasło dostępu               : *****"));
  EXPECT_TRUE(dlg->Zastosuj->isEnabled());

  // The rows build on one another: a refused entry must leave the value of the row before, so 300
  // and -1 still expect the 200 stored first, and 256 expects 255.
  const struct {
    std::uint8_t item;
    const char* typed;
    std::uint8_t stored;
    bool refused;
  } cases[] = {{7, "200", 200, false}, {7, "300", 200, true}, {7, "-1", 200, true},
               {7, "0", 0, false},     {6, "255", 255, false}, {6, "256", 255, true}};
  for (const auto& c : cases) {
    // Boxes add up over the test, so the check counts those added by one commit: one for a refused
    // entry, none for a stored one.
    const std::size_t before = boxes->Shown().size();
    Commit(2, c.item, QString::fromLatin1(c.typed));
    EXPECT_EQ(c.item == 7 ? K5GetModemMaxMinutes(kInst) : K5GetModemAutoDialHours(kInst), c.stored) << c.typed;
    EXPECT_EQ(boxes->Shown().size() - before, c.refused ? 1u : 0u) << c.typed;
  }
  // The table ends on a refused row, which makes the last box the range box.
  EXPECT_EQ(boxes->Shown().back().text, QStringLiteral("Wartość spoza zakresu od 0 do 255."));

  // The call-back flag is a check box although its label says read only.
  const int n = Node(PackNodeTag(2, 0, 3));
  dlg->SelectNode(n);
  dlg->LaunchEditor(n);
  ASSERT_NE(dlg->CheckBox, nullptr);
  dlg->CheckBox->setChecked(true);
  dlg->Timer2Timer();
  EXPECT_EQ(K5GetModemCallBack(kInst), 1);
}

TEST_F(K5SetupModems, ConnectAnimatesAndEscHangsUp) {
  ModemOnLoop("CONNECT 57600\r\n");
  TK5Inst& d = Open();
  d.First = false;
  K5RemoteModemClick(d);
  EXPECT_EQ(d.ImgZdalny->toolTip(), QStringLiteral("Rozłącz połączenie ze zdalnym modemem"));
  EXPECT_TRUE(LockedK5ModemCarrier(kInst));
  EXPECT_EQ(d.StatusText(), QString());
  const std::vector<std::string> sent = sim_.ModemCommands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "ATDT0221234567");
  d.Timer3Timer();
  SaveScreenshot(&d, "TK5Inst", "modem-connected");
  // The key has to be down while the tick runs, since the tick is what reacts to it. The carrier
  // is gone after that tick; the hint is checked after one more, with the key released.
  KeyStatePress(Qt::Key_Escape);
  d.Timer3Timer();
  KeyStateRelease(Qt::Key_Escape);
  EXPECT_FALSE(LockedK5ModemCarrier(kInst));
  d.Timer3Timer();
  EXPECT_EQ(d.ImgZdalny->toolTip(), QStringLiteral("Łącz ze zdalnym modemem"));
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(K5SetupModems, BusyClosesTheLinksSilentlyAndAClickHangsUp) {
  ModemOnLoop("BUSY\r\n");
  TK5Inst& d = Open();
  d.First = false;
  K5RemoteModemClick(d);
  // Checked before and after a tick: the hint already offers dialling when the click returns, and
  // the tick must not change that.
  EXPECT_EQ(d.ImgZdalny->toolTip(), QStringLiteral("Łącz ze zdalnym modemem"));
  EXPECT_FALSE(LockedK5ModemCarrier(kInst));
  d.Timer3Timer();
  EXPECT_EQ(d.ImgZdalny->toolTip(), QStringLiteral("Łącz ze zdalnym modemem"));
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(K5SetupModems, AClickOnAStandingConnectionHangsUp) {
  ModemOnLoop("CONNECT\r\n");
  TK5Inst& d = Open();
  d.First = false;
  K5RemoteModemClick(d);
  ASSERT_TRUE(LockedK5ModemCarrier(kInst));
  // Taken after the first dial, so an equal count later proves that the second click sent no
  // further modem command.
  const std::size_t dials = sim_.ModemCommands().size();
  K5RemoteModemClick(d);
  EXPECT_FALSE(LockedK5ModemCarrier(kInst));
  EXPECT_EQ(sim_.ModemCommands().size(), dials);  // no second dial
  d.Timer3Timer();
  EXPECT_EQ(d.ImgZdalny->toolTip(), QStringLiteral("Łącz ze zdalnym modemem"));
}

}  // namespace
}  // namespace orv::test
