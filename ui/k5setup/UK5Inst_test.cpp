// The frame of the K5 setup dialog against the simulated recorder: opening, connection kinds,
// the port test and search, the status timer, the strip while the SMDR preview is open, the
// guards, OK and "Anuluj", the service chord and the network and Lumo port fields.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "k5/UK5Config.h"
#include "k5/UK5Locked.h"
#include "k5/UK5Ports.h"
#include "ui/k5setup/UK5Copy.h"
#include "tests/support/K5SetupTestKit.h"
#include "ui/k5setup/UK5SmdrForm.h"

namespace orv::test {
namespace {

// Adds nothing to K5SetupTest; it gives these tests a suite name of their own. Helpers used below
// without a declaration, such as Open, SetRec, BoxTexts and sim_, come from the base class or the
// kit header.
class K5SetupFrame : public K5SetupTest {};

const QString kNotFound = QStringLiteral("Nie wykryto rejestratora.");

// Checks the mapping alone first, then what an opened dialog makes of a stored kind that has no
// item.
TEST_F(K5SetupFrame, StoredKindsPickTheirItemAndUnknownKindsOpenOnKabel) {
  // Kinds 0 and 1 share item 0, since a cable is either serial or USB, so from kind 2 on the item
  // is the kind less one: kind 5 gives item 4. A kind without an item gives -1.
  const struct {
    std::uint8_t kind;
    int item;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, -1}, {255, -1}};
  for (const auto& c : cases) EXPECT_EQ(K5ConnectionItem(c.kind), c.item) << int(c.kind);

  // Kind 6 selects nothing; the change handler run at opening then shows "Kabel" (kind 0), which
  // the record takes at "OK"; a stored port outside 1-8 checks no port button.
  SetRec([](TK5InstRec& r) {
    r.LinkKind = 6;
    r.ComNr = 9;
  });
  TK5Inst& d = Open();
  EXPECT_EQ(d.Polaczenie->currentIndex(), kK5ItemCable);
  EXPECT_EQ(d.ChosenKind(), kLinkSerial);
  // The record is read afresh, because the dialog already shows a cable while the stored kind has
  // to stay 6 until it is confirmed.
  TK5InstRec rec;
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(rec.LinkKind, 6);
  for (QRadioButton* b : d.Port) EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Instalacja rejestratora"));
  // 367 is also the height to which the preview test expects the strip to grow back.
  EXPECT_EQ(d.size(), QSize(598, 367));
}

// Walks one dialog through the five kinds and compares the widgets, the kind and the record. The
// lists name the telling widgets, not the whole set, so a new widget needs an entry here to be
// covered.
TEST_F(K5SetupFrame, EveryConnectionKindShowsItsDiagram) {
  SetRec([](TK5InstRec& r) { r.LinkKind = kLinkSerial; r.ComNr = 3; });
  TK5Inst& d = Open();
  // No check in this test reads the text back; it can show up in the saved pictures alone.
  d.Par[0]->setText(QStringLiteral("8'000"));
  const struct {
    int item;
    const char* shot;
    std::uint8_t kind;
    std::vector<QWidget*> shown;
    std::vector<QWidget*> hidden;
  } cases[] = {
      {kK5ItemCable, "kabel", kLinkSerial,
       {d.Image7, d.ImgTest, d.PortGroup, d.Panel1, d.ComboBox1, d.Zastosuj, d.ImgTerminal},
       {d.ImgZdalny, d.Zrodlo, d.NetAddress, d.CInfo, d.BitBtn6}},
      {kK5ItemModem, "modem", kLinkPcModem,
       {d.ImgModemRej, d.ImgModemLinia, d.ImgZdalny, d.ImgLiniaTel, d.PortGroup, d.Panel1},
       {d.ImgTest, d.ImgModulIp, d.Zrodlo, d.NetAddress}},
      {kK5ItemSource, "plik", kLinkFile,
       {d.Zrodlo, d.ImgPlik, d.ImgKomputerPlik, d.Image35, d.ImgPodgladPliku, d.ComboBox1},
       {d.Image7, d.PortGroup, d.Panel1, d.Zastosuj}},
      {kK5ItemNetwork, "siec", kLinkNetwork,
       {d.NetAddress, d.NetPort, d.BitBtn6, d.ImgSiec[0], d.ImgSiec[4], d.ImgTest, d.LIpTyp},
       {d.PortGroup, d.Zrodlo, d.ImgZdalny}},
      {kK5ItemCard, "karta", kLinkCard, {d.Image35, d.ImgKarta, d.CInfo},
       {d.Image7, d.ComboBox1, d.PortGroup, d.Panel1, d.Zastosuj, d.ImgLinia[0]}},
  };
  // One dialog goes through the kinds in turn, so a step also proves that the widgets of the step
  // before were put away: Image7, shown for the cable, has to be hidden again for the file source.
  for (const auto& c : cases) {
    d.Polaczenie->setCurrentIndex(c.item);
    // isHidden asks about the widget's own flag and not whether it can be seen on screen, so a
    // child of a hidden parent still counts as shown.
    for (QWidget* w : c.shown) EXPECT_FALSE(w->isHidden()) << c.shot << " " << w->objectName().toStdString();
    for (QWidget* w : c.hidden) EXPECT_TRUE(w->isHidden()) << c.shot << " " << w->objectName().toStdString();
    // What stays in every kind.
    for (QWidget* w : {static_cast<QWidget*>(d.ImgMonitor), static_cast<QWidget*>(d.Polaczenie),
                       static_cast<QWidget*>(d.BitBtn2), static_cast<QWidget*>(d.BitBtn3)})
      EXPECT_FALSE(w->isHidden()) << c.shot;
    EXPECT_EQ(d.ChosenKind(), c.kind) << c.shot;
    SaveScreenshot(&d, QStringLiteral("TK5Inst"), QString::fromLatin1(c.shot));
  }
  EXPECT_EQ(d.ImgTest->toolTip(), QStringLiteral("Testuj połączenie")) << "the last kind with it";
  // "Kabel" with "USB:" checked: the USB pictures in place of the serial ones, and kind 1.
  d.Polaczenie->setCurrentIndex(kK5ItemCable);
  // COM3 is the stored port and "USB:" is not checked yet, so the cable starts with the serial
  // pictures.
  EXPECT_FALSE(d.ImgRs232->isHidden());
  EXPECT_TRUE(d.ImgUsb->isHidden());
  {
    // With its signals blocked, checking the button runs no handler connected to it, and so no
    // port test. That is why PolaczenieChange has to be called by hand afterwards to redraw the
    // pictures.
    const QSignalBlocker block(d.Port[8]);
    d.Port[8]->setChecked(true);
  }
  d.PolaczenieChange();
  EXPECT_FALSE(d.ImgUsb->isHidden());
  EXPECT_FALSE(d.ImgUsbPc->isHidden());
  EXPECT_TRUE(d.ImgRs232->isHidden());
  EXPECT_EQ(d.ChosenKind(), kLinkUsb);
  // Browsing the kinds changed nothing the collector uses.
  TK5InstRec rec;
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(rec.LinkKind, kLinkSerial);
  SaveScreenshot(&d, QStringLiteral("TK5Inst"), QStringLiteral("kabel-usb"));
  // The list of boxes covers the whole test, so this one check says that no step of the walk
  // showed a message.
  EXPECT_TRUE(boxes->Shown().empty());
}

// Four passes, each on a newly opened dialog, follow the stored kind through browsing with
// "Anuluj", through "OK", through a connection test and through "Zastosuj".
TEST_F(K5SetupFrame, TheConnectionKindIsStoredByOkOrZastosujNotByTheList) {
  RecorderOnUsb();
  const auto stored = [] {
    TK5InstRec rec;
    // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and so does not
    // compile in a lambda that returns the kind.
    EXPECT_TRUE(ReadK5InstRec(kInst, rec));
    return rec.LinkKind;
  };
  // The operator moves through the list with the keyboard.
  const auto choose = [](TK5Inst& d, int item) {
    // A key press moves the list by one item, so the change handler also runs for the items passed
    // on the way to the wanted one.
    d.Polaczenie->setFocus();
    while (d.Polaczenie->currentIndex() < item) QTest::keyClick(d.Polaczenie, Qt::Key_Down);
    while (d.Polaczenie->currentIndex() > item) QTest::keyClick(d.Polaczenie, Qt::Key_Up);
    // A failing ASSERT leaves this lambda, not the test that called it; the checks after the call
    // still run.
    ASSERT_EQ(d.Polaczenie->currentIndex(), item);
  };

  // Browsing, the status timer running: the record keeps its kind, and the timer does not read
  // over a kind that was only chosen.
  TK5Inst& d = Open();
  // Makes the next tick an ordinary one. The first tick would read the whole configuration and
  // leave the timer stopped, which would hide what is tested here.
  d.First = false;
  QTest::mouseClick(d.Panel1, Qt::LeftButton);
  ASSERT_TRUE(d.Timer1->isActive());
  // Taken before the browsing, so the comparison after the tick covers both the walk through the
  // list and the tick itself.
  const std::size_t requests = sim_.Recorder().Requests().size();
  // The walk ends on the file source while the record still says USB; the tick below needs that
  // difference between the chosen and the stored kind.
  for (int item : {kK5ItemModem, kK5ItemSource, kK5ItemNetwork, kK5ItemCard, kK5ItemSource}) {
    choose(d, item);
    EXPECT_EQ(stored(), kLinkUsb) << item;
  }
  // Called directly, without waiting for the interval. Finding a chosen kind that is not the
  // stored one, the tick stops the timer and sends nothing.
  d.Timer1Timer();
  EXPECT_FALSE(d.Timer1->isActive());
  EXPECT_EQ(sim_.Recorder().Requests().size(), requests);
  QTest::mouseClick(d.BitBtn3, Qt::LeftButton);  // "Anuluj"
  EXPECT_EQ(d.result(), kModalAbort);
  EXPECT_EQ(stored(), kLinkUsb);

  // "OK" stores the kind shown.
  TK5Inst& ok = Open();
  choose(ok, kK5ItemSource);
  QTest::mouseClick(ok.BitBtn2, Qt::LeftButton);
  EXPECT_EQ(ok.result(), kModalOk);
  EXPECT_EQ(stored(), kLinkFile);

  // A test over a kind only chosen runs over that kind's link; "Anuluj" then puts the kept one
  // back.
  SetRec([](TK5InstRec& r) { r.LinkKind = kLinkUsb; });
  TK5Inst& test = Open();
  choose(test, kK5ItemNetwork);
  EXPECT_EQ(stored(), kLinkUsb);
  QTest::mouseClick(test.ImgTest, Qt::LeftButton);
  // Here the record changes without "OK": during the test it holds the chosen kind. The dialog
  // must therefore remember USB from before the test, or "Anuluj" would have nothing to put back.
  EXPECT_EQ(stored(), kLinkNetwork);
  QTest::mouseClick(test.BitBtn3, Qt::LeftButton);
  EXPECT_EQ(stored(), kLinkUsb);

  // "Zastosuj" keeps the kind shown, so a later "Anuluj" leaves it.
  TK5Inst& apply = Open();
  // Differs from the pass above in one step: "Zastosuj" makes the modem the kept kind, so "Anuluj"
  // no longer goes back to USB.
  choose(apply, kK5ItemModem);
  QTest::mouseClick(apply.Zastosuj, Qt::LeftButton);
  EXPECT_EQ(stored(), kLinkPcModem);
  QTest::mouseClick(apply.BitBtn3, Qt::LeftButton);
  EXPECT_EQ(stored(), kLinkPcModem);
}

// The whole path of a search that succeeds: dead ports are passed over, the one that answers is
// checked and stored, and the full read follows by itself.
TEST_F(K5SetupFrame, SearchFindsTheRecorderOnCom3AndReadsItsConfiguration) {
  RecorderOnPty();
  // The record counts ports from 1 and the buttons count from 0. With 0 no port is stored; the
  // COM3 found below is Port[2] on the dialog and 3 in the record.
  SetRec([](TK5InstRec& r) { r.ComNr = 0; });
  TK5Inst& d = Open();
  d.BitBtn1Click();

  EXPECT_TRUE(boxes->Shown().empty()) << "unopenable ports are passed over silently";
  EXPECT_TRUE(d.Port[2]->isChecked());
  // "USB:" had no device, but every later port test of a cable enables it again.
  EXPECT_TRUE(d.Port[8]->isEnabled());
  // COM1 and COM2 could not be opened and were disabled on the way; the search ended at COM3, so
  // the buttons after it keep their state.
  EXPECT_FALSE(d.Port[0]->isEnabled());
  EXPECT_FALSE(d.Port[1]->isEnabled());
  EXPECT_TRUE(d.Port[3]->isEnabled()) << "never tried";
  TK5InstRec rec;
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(rec.ComNr, 3);
  EXPECT_EQ(rec.LinkKind, kLinkSerial);
  // Found, so the full read followed: status, version (once for the test, once for the read),
  // equipment and the 144 blocks.
  EXPECT_TRUE(d.KonfigTst);
  // 0x20 is sent once for a block, so exactly 144 means one complete read; a second read would
  // give 288.
  EXPECT_EQ(CountCommand(0x20), 144);
  EXPECT_EQ(d.Par[0]->text(), QStringLiteral("8'000"));
  // The trailing space belongs to the version text and is compared as well.
  EXPECT_EQ(d.VRej->text(), QStringLiteral("V4.2.07 "));
  EXPECT_FALSE(d.Zastosuj->isEnabled());
  EXPECT_EQ(d.StatusText(), QString());
  EXPECT_EQ(d.ImgTest->State(), kK5ImageIdle);
}

// The counterpart of the search above: the outcome is one box for the whole search, not one for
// each port.
TEST_F(K5SetupFrame, SearchWithoutARecorderWarnsOnceAndDisablesDeadPortsSilently) {
  // COM3 opens but nothing answers there; every other port and "USB:" cannot be opened.
  RecorderOnLoop();
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 1000);
  TK5Inst& d = Open();
  d.BitBtn1Click();

  // ASSERT, because the next lines index the list and must not run when it is empty.
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, kNotFound);
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Otrzeżenie"));
  EXPECT_EQ(boxes->Shown()[0].Icon(), kMbIconWarning);
  for (int i = 0; i < 9; ++i) {
    EXPECT_FALSE(d.Port[i]->isChecked()) << i;
    // What disables a button is a port that cannot be opened. Index 2 opened and stayed silent, so
    // it remains enabled; index 8 is enabled again by the cable tests that follow its own.
    EXPECT_EQ(d.Port[i]->isEnabled(), i == 2 || i == 8) << i;
  }
  TK5InstRec rec;
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(rec.ComNr, 0);
  // Without a recorder no block may be asked for, so a failed search does not go on to the read.
  EXPECT_EQ(CountCommand(0x20), 0);
}

// The same failures as in the search, but started by single clicks: now each of them is reported,
// and the two texts tell a port that cannot be opened from a recorder that does not answer.
TEST_F(K5SetupFrame, PortTestOutsideASearchNamesWhatWentWrong) {
  RecorderOnLoop();
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 1000);
  TK5Inst& d = Open();
  d.Port[0]->click();  // COM1: no device
  d.Port[2]->click();  // COM3: opens, nobody answers
  d.Port[8]->click();  // USB: no device
  // The texts are in the order of the clicks: COM1, COM3, "USB:".
  const auto texts = BoxTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], QStringLiteral("Port niedostępny."));
  EXPECT_EQ(texts[1], kNotFound);
  EXPECT_EQ(texts[2], QStringLiteral("Port niedostępny."));
  // "USB:" was tested last, so no later cable test has enabled it again; after the search above
  // the same button ends up enabled.
  EXPECT_FALSE(d.Port[8]->isEnabled());
  for (const ShownBox& b : boxes->Shown()) EXPECT_EQ(b.caption, QStringLiteral("Otrzeżenie"));
  EXPECT_FALSE(d.Port[0]->isEnabled());
  EXPECT_FALSE(d.Port[2]->isChecked());
  EXPECT_TRUE(d.Port[2]->isEnabled());
}

// Shift cuts a port test short: the recorder is recognised and its version shown, but the
// configuration is not read.
TEST_F(K5SetupFrame, ShiftHeldAtAPortTestFindsTheRecorderWithoutReadingIt) {
  RecorderOnPty();
  TK5Inst& d = Open();
  KeyStatePress(Qt::Key_Shift);
  d.PortClick(2);
  EXPECT_TRUE(d.Port[2]->isChecked());
  EXPECT_EQ(d.VRej->text(), QStringLiteral("V4.2.07 "));
  // A lower bound, because the test may ask more than once; the exact zeros below are what rule
  // out a read.
  EXPECT_GE(CountCommand(0x22, 0), 1);
  EXPECT_EQ(CountCommand(0x20), 0);
  EXPECT_EQ(CountCommand(0x21), 0);
  // Held, but not pressed again since that look: the next test reads.
  d.PortClick(2);
  // The count covers both calls. The first one sent none of these, as checked above, so all 144
  // belong to this second test.
  EXPECT_EQ(CountCommand(0x20), 144);
}

// Covers both ways the first tick can go. Shift matters at the moment of opening, so the key state
// is set before each Open and not before the tick.
TEST_F(K5SetupFrame, TheFirstStatusTickReadsUnlessShiftWasHeldAtOpening) {
  RecorderOnUsb();
  KeyStatePress(Qt::Key_Shift);
  TK5Inst& d = Open();
  EXPECT_TRUE(d.First);
  d.Timer1Timer();
  EXPECT_FALSE(d.First);
  EXPECT_TRUE(sim_.Recorder().Requests().empty());
  EXPECT_FALSE(d.Timer1->isActive());

  KeyStateRelease(Qt::Key_Shift);
  TK5Inst& again = Open();
  again.Timer1Timer();
  // The first dialog sent no request at all, so the whole count comes from the second one.
  EXPECT_EQ(CountCommand(0x20), 144);
  EXPECT_TRUE(again.KonfigTst);
  EXPECT_FALSE(again.Timer1->isActive()) << "the first tick leaves the timer stopped";
}

// Follows the timer through a good tick, a failing one and two clicks on the panel, which switches
// it on and off.
TEST_F(K5SetupFrame, StatusTimerTicksReadChangesAndStatusUntilAFailure) {
  RecorderOnUsb();
  TK5Inst& d = Open();
  d.First = false;
  d.Panel1Click();
  EXPECT_TRUE(d.Timer1->isActive());
  d.Timer1Timer();
  // An ordinary tick reads three blocks and not all 144, with one 0x21 request for the status, and
  // does not ask 0x22 again.
  EXPECT_EQ(BlocksOf(0x20), (std::vector<int>{130, 131, 132}));
  EXPECT_EQ(CountCommand(0x21, 0), 1);
  EXPECT_EQ(CountCommand(0x22), 0);
  EXPECT_TRUE(d.Timer1->isActive()) << "a good tick starts the timer again";
  sim_.SetUsbFailing(true);
  d.Timer1Timer();
  EXPECT_FALSE(d.Timer1->isActive());
  // The panel goes back to the plain button colour together with the stopped timer, so the
  // operator can see that the status is no longer followed.
  EXPECT_EQ(d.Panel1->palette().color(QPalette::Window), d.Panel1->palette().color(QPalette::Button));
  // A failure does not lock the timer: one click starts it again and the next one stops it, even
  // while the device still fails.
  d.Panel1Click();
  EXPECT_TRUE(d.Timer1->isActive());
  d.Panel1Click();
  EXPECT_FALSE(d.Timer1->isActive());
}

TEST_F(K5SetupFrame, AnulujClosesTheLinksAndKeepsTheEdits) {
  RecorderOnPty();
  TK5Inst& d = Open();
  ASSERT_TRUE(LockedK5Connect(kInst, false, nullptr));
  // Proves that there is a link to close; without it the check after "Anuluj" would pass even if
  // nothing had been closed.
  ASSERT_NE(K5ComPort(kInst), nullptr);
  // An edit in the configuration held in memory. "Anuluj" closes links but does not roll such
  // edits back.
  ASSERT_TRUE(K5SetPortId(kInst, 4, "EDIT"));
  d.BitBtn3->click();
  EXPECT_EQ(K5ComPort(kInst), nullptr);
  EXPECT_EQ(d.result(), kModalAbort);
  EXPECT_EQ(K5GetPortId(kInst, 4), "EDIT");
  // The same when nothing was ever opened.
  TK5Inst& again = Open();
  // Closing has to cope with no open link and give the same result.
  again.BitBtn3Click();
  EXPECT_EQ(again.result(), kModalAbort);
}

TEST_F(K5SetupFrame, OkWritesAndRefusesARecorderThatRecordsInNoFormat) {
  RecorderOnPty();
  TK5Inst& d = Open();
  // Fills the configuration from the recorder first, so that the two settings below decide what
  // "OK" finds.
  ASSERT_TRUE(d.Konfiguracja_Odczyt(false, false));
  ASSERT_TRUE(K5SetRecK5At32(kInst, 0));
  ASSERT_TRUE(K5SetRecAscii(kInst, 0));
  d.BitBtn2->click();
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text,
            QStringLiteral("Nie włączono rejestrowania danych w żadnym z formatów.\r\nTakie "
                           "ustawienie rejestratora jest nieprawidłowe.\r\nProszę poprawnie "
                           "skonfigurować rejestrator."));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Ostrzeżenie"));
  EXPECT_EQ(boxes->Shown()[0].flags, 48u);
  EXPECT_EQ(boxes->Shown()[0].timeoutMs, 30000u);
  EXPECT_TRUE(d.isVisible());
  // 0 means that the dialog has neither been accepted nor cancelled: it stays open for the
  // operator to correct the setting.
  EXPECT_EQ(d.result(), 0);

  // One of the two formats is enough; the other is still 0 when "OK" goes through.
  ASSERT_TRUE(K5SetRecAscii(kInst, 1));
  d.BitBtn2->click();
  EXPECT_EQ(d.result(), kModalOk);
  EXPECT_EQ(K5ComPort(kInst), nullptr);

  // A file instance has no recorder to check.
  SetRec([](TK5InstRec& r) { r.LinkKind = kLinkFile; });
  // Both formats are off again, just as in the refused case, so the file kind is what lets "OK"
  // pass.
  ASSERT_TRUE(K5SetRecAscii(kInst, 0));
  TK5Inst& file = Open();
  file.BitBtn2Click();
  EXPECT_EQ(file.result(), kModalOk);
}

TEST_F(K5SetupFrame, TheServicePictureNeedsTheChordThatTheSettingNames) {
  TK5Inst& d = Open();
  int opened = 0;
  // Queued before a click that may open the service dialog. That dialog runs an event loop of its
  // own inside the click, so a timer fired in that loop has to close it for the click to return.
  auto watch = [&] {
    QTimer::singleShot(0, [&] {
      if (QWidget* m = QApplication::activeModalWidget(); m != nullptr && m->objectName() == "TK5Syst") {
        ++opened;
        static_cast<QDialog*>(m)->reject();
      }
    });
  };
  // No setting: no chord, whatever is held.
  EXPECT_EQ(K5ServiceChord(), QString());
  for (int k : {Qt::Key_A, Qt::Key_B, Qt::Key_C}) KeyStatePress(k);
  // No watch is queued here: a service dialog opened by mistake would keep this call from
  // returning, so coming back is part of the check.
  d.ServiceClick();
  EXPECT_EQ(opened, 0);

  // A chord is exactly three letters: two letters, a digit among them or four letters all give an
  // empty chord, the same as no setting.
  for (const char* bad : {"ServiceChord=AB\n", "ServiceChord=A1C\n", "ServiceChord=ABCD\n"}) {
    WriteText(dir_ / "K5Setup.ini", bad);
    EXPECT_EQ(K5ServiceChord(), QString()) << bad;
  }
  // One line of text checks several rules of reading: the comment line is skipped, the case of the
  // name does not matter, the spaces round the value go and the letters become capitals.
  WriteText(dir_ / "K5Setup.ini", "# service\nservicechord= xqz \n");
  EXPECT_EQ(K5ServiceChord(), QStringLiteral("XQZ"));
  KeyStatePress(Qt::Key_X);
  KeyStatePress(Qt::Key_Q);
  d.ServiceClick();  // Z is not held
  EXPECT_EQ(opened, 0);
  // All three are pressed again, X and Q too, since a key held since an earlier look may not count
  // as pressed, as the Shift test shows.
  for (int k : {Qt::Key_X, Qt::Key_Q, Qt::Key_Z}) KeyStatePress(k);
  watch();
  d.ImgSerwis->clicked();
  EXPECT_EQ(opened, 1);
}

// One rule for two fields: a number out of range is reported, the record keeps its value and the
// field shows that value again.
TEST_F(K5SetupFrame, NetworkAndLumoPortsOutsideTheirRangeKeepTheOldValue) {
  SetRec([](TK5InstRec& r) {
    r.LinkKind = kLinkNetwork;
    r.NetPort = 9084;
    r.LumoPort = 2000;
  });
  TK5Inst& d = Open();
  d.NetPort->setFocus();
  QTest::keyClicks(d.NetPort, QStringLiteral("0"));  // "90840"
  d.NetworkChanged(true, true);
  TK5InstRec rec;
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(int{rec.NetPort}, 9084);
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, QStringLiteral("Wartość spoza zakresu od 0 do 65535."));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Niewłaściwe ustawienie"));
  // Padded to five characters, the width of 65535: four digits get one space in front, and 502
  // below gets two.
  EXPECT_EQ(d.NetPort->text(), QStringLiteral(" 9084"));
  // In range: stored as typed, shown right-aligned.
  d.NetPort->clear();
  QTest::keyClicks(d.NetPort, QStringLiteral("502"));
  d.NetworkChanged(true, true);
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(int{rec.NetPort}, 502);
  EXPECT_EQ(d.NetPort->text(), QStringLiteral("  502"));
  QTest::keyClicks(d.NetAddress, QStringLiteral("10.0.0.7"));
  d.NetworkChanged(true, false);
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(rec.NetAddress.Get(), "10.0.0.7");

  d.Polaczenie->setCurrentIndex(kK5ItemSource);
  d.LumoPort->setText(QStringLiteral("70000"));
  // setText by itself does not end an edit. The field has to hold the focus and then lose it for
  // its value to be taken, and SpinEvents lets that handling finish.
  d.LumoPort->setFocus();
  d.SourceFile->setFocus();  // leaving the Lumo port
  SpinEvents();
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(int{rec.LumoPort}, 2000);
  EXPECT_EQ(d.LumoPort->text(), QStringLiteral("2000"));
  // The count runs over the whole test: one box for the network port and one for the Lumo port.
  EXPECT_EQ(boxes->Shown().size(), 2u);
}

// Unlike the connection kind, the fields of this group reach the record at once; nothing here
// clicks "OK" or "Zastosuj".
TEST_F(K5SetupFrame, TheSourceGroupIsStoredAsItChanges) {
  SetRec([](TK5InstRec& r) {
    r.LinkKind = kLinkFile;
    r.FileMode = 9;  // unknown: the first choice
  });
  TK5Inst& d = Open();
  EXPECT_TRUE(d.Source[0]->isChecked());
  // Excluding a file belongs to the folder choice: disabled for the first choice, enabled once
  // Source[2] is clicked.
  EXPECT_FALSE(d.ExcludeFile->isEnabled());
  EXPECT_EQ(d.Decoder->currentText(), QStringLiteral("Domyślny dekoder ASCII wg definicji centrali"));
  d.Source[2]->click();
  EXPECT_TRUE(d.ExcludeFile->isEnabled());
  d.ExcludeFile->click();
  d.DeleteAfter->click();
  QTest::keyClicks(d.SourceDir, QStringLiteral("/srv/smdr/"));
  QTest::keyClicks(d.LumoHost, QStringLiteral("lumo.local"));
  TK5InstRec rec;
  ASSERT_TRUE(ReadK5InstRec(kInst, rec));
  EXPECT_EQ(rec.FileMode, kFileModeFolder);
  // Equality and not a test of single bits, so a flag set by mistake would show up too.
  EXPECT_EQ(rec.FileFlags, kFileFlagDeleteAfterRead | kFileFlagExcludeSourceFile);
  EXPECT_EQ(rec.SourceDir.Get(), "/srv/smdr/");
  EXPECT_EQ(rec.LumoHost.Get(), "lumo.local");
  // The default entry of the decoder list is stored as an empty file name.
  EXPECT_EQ(rec.DecoderFile.Get(), "");
}

TEST_F(K5SetupFrame, ThePreviewGuardsTheExchangesAndShrinksTheDialogToAStrip) {
  RecorderOnPty();
  TK5Inst& d = Open();
  d.ImgPodglad->clicked();
  // Smdr is set while the preview is open and null otherwise; the dialog's guards and its strip go
  // with that state.
  ASSERT_NE(d.Smdr, nullptr);
  EXPECT_TRUE(sim_.Recorder().Streaming());
  EXPECT_EQ(d.StatusText(), QStringLiteral("Włączony podgląd łącza SMDR centrali"));
  EXPECT_EQ(d.ImgPodglad->State(), kK5ImageBusy);
  // Counted after the preview has started, since starting it may itself talk to the recorder.
  const int before = static_cast<int>(sim_.Recorder().Requests().size());

  // Refused with their own texts; the read started by the dialog ends silently.
  d.First = false;
  d.PortClick(2);
  d.BitBtn1Click();
  d.CommunicationTest();
  d.ConfigReadClick();
  d.Timer1Timer();
  EXPECT_FALSE(d.Konfiguracja_Odczyt(true, true));
  const auto texts = BoxTexts();
  // Six calls but five boxes: the read called with true, true is refused without a message. The
  // port test and the search share one text.
  ASSERT_EQ(texts.size(), 5u);
  const QString tail = QStringLiteral(" ! Proszę wyłączyć podgląd łacza SMDR centrali.");
  EXPECT_EQ(texts[0], QStringLiteral("Wyszukiwanie niedostępne") + tail);
  EXPECT_EQ(texts[1], QStringLiteral("Wyszukiwanie niedostępne") + tail);
  EXPECT_EQ(texts[2], QStringLiteral("Test komunikacji niedostępny") + tail);
  EXPECT_EQ(texts[3], QStringLiteral("Odczyt konfiguracji niedostępny") + tail);
  EXPECT_EQ(texts[4], QStringLiteral("Status rejestratora niedostępny") + tail);
  for (const ShownBox& b : boxes->Shown()) EXPECT_EQ(b.caption, QStringLiteral("Informacja"));
  EXPECT_FALSE(d.Port[2]->isChecked());
  EXPECT_EQ(static_cast<int>(sim_.Recorder().Requests().size()), before);

  // Losing the focus: the translucent strip, and back.
  d.FormDeactivate();
  EXPECT_EQ(d.height(), 25);
  // isVisibleTo asks whether the button would show if the dialog did, so the check does not depend
  // on the window being on screen.
  EXPECT_TRUE(d.BitBtn5->isVisibleTo(&d));
  EXPECT_EQ(d.BitBtn5->text(), QStringLiteral(">>> Kliknij tutaj aby powrócić do instalatora <<<"));
  EXPECT_EQ(d.BitBtn5->width(), d.width());
  EXPECT_EQ(d.windowTitle(), QString());
  // 230/255 is about 0.902; the tolerance leaves room for rounding of the stored opacity.
  EXPECT_NEAR(d.windowOpacity(), 230.0 / 255.0, 0.01);
  SaveScreenshot(&d, QStringLiteral("TK5Inst"), QStringLiteral("strip"));
  d.BitBtn5->click();
  EXPECT_EQ(d.height(), 367);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Instalacja rejestratora"));
  EXPECT_DOUBLE_EQ(d.windowOpacity(), 1.0);

  // The picture is a switch: the same click that opened the preview closes it.
  d.ImgPodglad->clicked();
  EXPECT_EQ(d.Smdr, nullptr);
  EXPECT_FALSE(sim_.Recorder().Streaming());
  EXPECT_EQ(d.ImgPodglad->State(), kK5ImageIdle);
  d.FormDeactivate();
  EXPECT_EQ(d.height(), 367) << "no strip without the preview";
}

// A message box runs an event loop, so timers and clicks can get in while the failed read has not
// returned yet. The test replays them from inside the box.
TEST_F(K5SetupFrame, NoExchangeStartsWhileABoxOfAnotherIsOpen) {
  RecorderOnLoop();
  TK5Inst& d = Open();
  d.First = false;
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 1000);
  std::size_t during = 0;
  bool timerRearmed = false;
  boxes->OnShow([&](const ShownBox&) {
    // The read's error box is open: every device action of the dialog must wait.
    const std::size_t at = sim_.Recorder().Requests().size();
    d.Timer1Timer();
    // Sampled before the stop on the next line. A tick that may not work now has to arm the timer
    // again, or the status would stop being followed; the stop keeps real ticks out of the rest.
    timerRearmed = d.Timer1->isActive();
    d.Timer1->stop();
    d.ImgTest->clicked();
    d.ImgOdczyt->clicked();
    d.Port[2]->click();
    d.Zastosuj->click();
    d.BitBtn1->click();
    d.Timer3Timer();
    during = sim_.Recorder().Requests().size() - at;
  });
  EXPECT_FALSE(d.Konfiguracja_Odczyt(false, false));
  EXPECT_EQ(during, 0u);
  EXPECT_TRUE(timerRearmed);
  // Just the box of the read itself: the actions turned away add no messages of their own.
  EXPECT_EQ(boxes->Shown().size(), 1u);
  // The mark of a running exchange has to be cleared on the failing path too, otherwise the dialog
  // would refuse everything from then on.
  EXPECT_FALSE(d.ExchangeRunning());
}

TEST_F(K5SetupFrame, ShowK5SetupRunsTheDialogModallyAndFreesIt) {
  // Numbers outside the range return 0 at once, with no dialog to close.
  EXPECT_EQ(ShowK5Setup(nullptr, 0), 0);
  EXPECT_EQ(ShowK5Setup(nullptr, 9), 0);
  boxes = std::make_unique<ScriptedMessageBox>();
  bool seen = false;
  // Queued before the call, because ShowK5Setup does not return until the dialog is closed; the
  // timer fires in the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    TK5Inst* d = K5SetupDialog();
    ASSERT_NE(d, nullptr);
    seen = d->isModal() && d->Prof == 2;
    d->BitBtn3->click();
  });
  EXPECT_EQ(ShowK5Setup(nullptr, 2), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(K5SetupDialog(), nullptr);
}

}  // namespace
}  // namespace orv::test
