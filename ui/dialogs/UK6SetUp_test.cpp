// The K6 module dialogs: their states, texts and results with scripted operations, and the real
// operations against the simulated K6 unit on a pseudo-terminal (USB) and over MG datagrams (LAN).
#include "ui/dialogs/UK6SetUp.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "server/UK6Registration.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimLan.h"
#include "tests/support/K6UnitKit.h"
#include "tests/support/TestSupport.h"
#include "ui/common/PlText.h"
#include "ui/dialogs/UK6Config.h"
#include "ui/testing/RecordingEngineOps.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Block = std::array<std::uint8_t, kK6ConfigBlock>;

// The settings blocks kept, a data folder of its own, discovery on loopback and a fake sysfs.
class K6DialogTest : public ::testing::Test {
 protected:
  // The folder and options in force are saved in the initialiser list, before the body replaces
  // them.
  K6DialogTest() : savedFolder_(GetDataFolder()), savedOptions_(GetK6DiscoveryOptions()) {
    (void)LoadWorkFolderFrom(dir.path());
    TK6DiscoveryOptions o;
    o.usbSysRoot = dir / "sys/";
    o.usbDevFolder = dir / "dev/";
    o.lanLocalAddress = "127.0.0.1";
    o.lanLocalPort = 0;
    o.linkRunWaitMs = 3000;
    o.linkStopWaitMs = 5000;
    // Answers -1 and leaves both strings untouched, so no K5 version is ever read in these tests.
    o.readK5Versions = [](std::uint8_t, std::string&, std::string&) { return -1; };
    SetK6DiscoveryOptions(o);
    fs::create_directories(dir / "sys/class/tty");
    fs::create_directories(dir / "dev");
    // The stopped flag and the slot tables are global. Each test starts stopped with eight empty
    // slots and sets up just the slot it uses.
    SetSystemStopped(1);
    for (std::uint8_t s = 1; s <= 8; ++s) {
      SetModuleIdentity(s, "");
      SetModuleKind(s, 0);
    }
  }
  // Runs before the members are destroyed, so the old folder and options are back in force while
  // the temporary folder still exists.
  ~K6DialogTest() override {
    SetK6DiscoveryOptions(savedOptions_);
    if (!savedFolder_.empty()) (void)LoadWorkFolderFrom(savedFolder_);
  }

  // A unit on USB port n: its tty under an FTDI converter in sysfs and the port map's entry.
  void AddUsbUnit(peers::K6Sim& sim, int port) {
    // For port 4 this gives ttyUSB4 and the interface folder
    // devices/pci0/usb4/4-1/4-1:1.0/ttyUSB4.
    const std::string tty = "ttyUSB" + std::to_string(port);
    const std::string sys = dir / "sys/";
    const std::string usb = sys + "devices/pci0/usb" + std::to_string(port) + "/" + std::to_string(port) + "-1";
    const std::string iface = usb + "/" + std::to_string(port) + "-1:1.0/" + tty;
    fs::create_directories(iface);
    // The ids belong to the USB device, two levels above the tty's own folder, as in a real sysfs
    // tree.
    test::WriteText(usb + "/idVendor", "0403\n");
    test::WriteText(usb + "/idProduct", "6001\n");
    fs::create_directories(sys + "class/tty/" + tty);
    // The class entry leads back to the tty's folder in the device tree, from where the ids can be
    // reached by going up.
    fs::create_directory_symlink(iface, sys + "class/tty/" + tty + "/device");
    // The device node is a link to the simulator's pseudo-terminal; the callers start the
    // simulator before they add it.
    fs::create_symlink(sim.DevicePath(), dir / ("dev/" + tty));
    // The map grows with each call and the file is written whole again, so a second unit does not
    // push out the first.
    portMap += std::to_string(port) + "=" + (dir / ("dev/" + tty)) + "\n";
    test::WriteText(dir / "ports.map", portMap);
  }

  // Declared before dir and therefore destroyed after it.
  test::KeepCurrentFolder keep;
  test::TempDir dir;
  k6test::RecordingBlocksScope blocks;
  // Takes the place of the real message boxes: it records each one and gives the scripted answer,
  // so no test waits for a click.
  ScriptedMessageBox boxes;
  std::string portMap;

 private:
  std::string savedFolder_;
  TK6DiscoveryOptions savedOptions_;
};

// Joins caption and text of each box in the order shown, so one comparison checks the wording, the
// number and the order of the boxes.
QStringList Texts(const ScriptedMessageBox& boxes) {
  QStringList t;
  for (const auto& b : boxes.Shown()) t << b.caption + QStringLiteral(": ") + b.text;
  return t;
}

// ---- TK6SetUp ----------------------------------------------------------------------------------

TEST_F(K6DialogTest, StateFollowsRecordingAndTheSlot) {
  // Slot 3 makes the proposed port 8500 + 3 = 8503, checked below once the dialog is shown.
  TK6SetUp d(nullptr, 3);
  EXPECT_EQ(d.ComboBox1->count(), 255);
  EXPECT_EQ(d.ComboBox1->itemText(254), QStringLiteral("PORT:255"));
  EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
  d.show();
  EXPECT_EQ(d.NetPort->text(), QStringLiteral("8503"));
  EXPECT_FALSE(d.BitBtn1->isEnabled());  // no identity in the slot
  for (QWidget* w : {static_cast<QWidget*>(d.BitBtn2), static_cast<QWidget*>(d.BitBtn3),
                     static_cast<QWidget*>(d.BitBtn4), static_cast<QWidget*>(d.ComboBox1),
                     static_cast<QWidget*>(d.NetIP), static_cast<QWidget*>(d.NetPort)})
    EXPECT_TRUE(w->isEnabled()) << Ss(w->objectName());
  EXPECT_FALSE(d.BitBtn5->isEnabled());
  SaveScreenshot(&d, "TK6SetUp", "stopped");

  // An identity is the unit's name, a space and the connection string; "~~4" stands for USB port
  // 4.
  SetModuleIdentity(3, "K6S00001 ~~4");
  // The dialog does not follow the global state by itself, so each change needs a new FormShow
  // before the buttons are checked.
  d.FormShow();
  EXPECT_TRUE(d.BitBtn1->isEnabled());

  // Recording runs: only the unit's set-up, and only for a unit bound here ('R').
  SetSystemStopped(0);
  // 'N' and 0 show that running alone is not enough: BitBtn5 opens up for 'R' and for neither of
  // the others.
  for (std::uint8_t kind : {std::uint8_t{'R'}, std::uint8_t{'N'}, std::uint8_t{0}}) {
    SetModuleKind(3, kind);
    d.FormShow();
    for (QWidget* w : {static_cast<QWidget*>(d.BitBtn1), static_cast<QWidget*>(d.BitBtn2),
                       static_cast<QWidget*>(d.BitBtn3), static_cast<QWidget*>(d.BitBtn4),
                       static_cast<QWidget*>(d.ComboBox1), static_cast<QWidget*>(d.NetIP),
                       static_cast<QWidget*>(d.NetPort)})
      EXPECT_FALSE(w->isEnabled()) << Ss(w->objectName());
    EXPECT_EQ(d.BitBtn5->isEnabled(), kind == 'R');
  }
  SetModuleKind(3, 'R');
  d.FormShow();
  SaveScreenshot(&d, "TK6SetUp", "running");
  SetSystemStopped(1);
}

TEST_F(K6DialogTest, RegistrationResultsAndTheirTexts) {
  // While this object lives, the dialog's engine calls are recorded here and answered from the
  // script instead of reaching a unit.
  RecordingEngineOps ops;
  struct Case {
    int result;
    const char* box;
    // The expected modal result; 0 means that the dialog must stay open.
    int closes;
  };
  const Case cases[] = {
      {1, "Informacja: Moduł nagrywania zarejestrowany.", TK6SetUp::kRegisteredUsb},
      {0, "Ostrzeżenie: Nie mogę wykryć modułu nagrywania.", 0},
      {-1, "Ostrzeżenie: Nie można wielokrotnie rejestrować tego samego modułu nagrywania.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    boxes.Clear();
    ops.Clear();
    TK6SetUp d(nullptr, 2);
    d.show();
    // Gives the first expected box and must not reach the engine, which the single recorded call
    // below confirms.
    d.BitBtn2->click();  // no port chosen
    // Index 6 is "PORT:7", as the presets count from 1; hence "~~7" in the call.
    d.ComboBox1->setCurrentIndex(6);
    ops.QueueResult("RegisterK6Unit", c.result);
    d.BitBtn2->click();
    EXPECT_EQ(ops.Calls(), std::vector<std::string>{"RegisterK6Unit(2,\"~~7\")"});
    EXPECT_EQ(Texts(boxes), (QStringList{QStringLiteral("Informacja: Proszę ustawić numer portu komunikacyjnego."),
                                         QString::fromUtf8(c.box)}));
    // Box 0 is the missing-port notice from the first click, box 1 the registration's outcome.
    EXPECT_EQ(boxes.Shown()[1].kind, BoxKind::Standard);
    EXPECT_EQ(d.isVisible(), c.closes == 0);
    if (c.closes) {
      EXPECT_EQ(d.result(), c.closes);
    }
  }
}

TEST_F(K6DialogTest, LanRegistrationChecksAddressAndPort) {
  RecordingEngineOps ops;
  TK6SetUp d(nullptr, 1);
  d.show();
  struct Case {
    const char* address;
    const char* port;
    const char* box;  // nullptr: registered
  };
  // One case for each check, in the order BitBtn3Click makes them: blank address, port 0 or empty,
  // an address group above 255, a port above 65535. Each valid part is kept valid so that one
  // check alone can refuse.
  const Case cases[] = {
      {"", "8501", "Informacja: Proszę podać numer IP modułu nagrywania."},
      {"10.1.2.3", "0", "Informacja: Proszę podać numer Portu modułu nagrywania."},
      {"10.1.2.3", "", "Informacja: Proszę podać numer Portu modułu nagrywania."},
      {"10.1.2.300", "8501", "Niewłaściwe ustawienie: Wartość spoza zakresu od 0 do 255."},
      {"10.1.2.3", "70000", "Niewłaściwe ustawienie: Wartość spoza zakresu od 1 do 65535."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    boxes.Clear();
    d.NetIP->setText(QString::fromLatin1(c.address));
    d.NetPort->setText(QString::fromLatin1(c.port));
    d.BitBtn3->click();
    EXPECT_EQ(Texts(boxes), QStringList{QString::fromUtf8(c.box)});
    // A refused input must stop before Register, so the engine sees no call.
    EXPECT_TRUE(ops.Calls().empty());
  }
  // The last case failed on port 70000, which moves the focus to the port field for correction.
  EXPECT_EQ(d.focusWidget(), d.NetPort);
  ops.QueueResult("RegisterK6Unit", 1);
  d.NetIP->setText(QStringLiteral("010.001.  2.  3"));
  d.NetPort->setText(QStringLiteral("8501"));
  d.BitBtn3->click();
  EXPECT_EQ(ops.Calls(), std::vector<std::string>{"RegisterK6Unit(1,\"--10.1.2.3:8501\")"});
  EXPECT_EQ(d.result(), TK6SetUp::kRegisteredLan);
}

TEST_F(K6DialogTest, UnregisterAsksFirst) {
  SetModuleIdentity(5, "K6S00001 ~~4");
  TK6SetUp d(nullptr, 5);
  d.show();
  // "Nie" must leave the dialog open with no result code set, so the same dialog can be asked
  // again below.
  boxes.Answer(kIdNo);
  d.BitBtn1->click();
  EXPECT_TRUE(d.isVisible());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Czy wyrejestrować moduł nagrywania ?"));
  EXPECT_EQ(boxes.Shown()[0].caption, QStringLiteral("Pytanie"));
  // Buttons() leaves out the icon bits, so the comparison is with kMbYesNo alone.
  EXPECT_EQ(boxes.Shown()[0].Buttons(), kMbYesNo);
  boxes.Answer(kIdYes);
  d.BitBtn1->click();
  EXPECT_EQ(d.result(), TK6SetUp::kUnregister);
}

TEST_F(K6DialogTest, DetectWithoutUnitsKeepsThePresetPortsAndWithUnitsListsThem) {
  TK6SetUp d(nullptr, 1);
  d.show();
  // No RecordingEngineOps exists in this test, so the click runs the real operation on the
  // fixture's folders.
  d.BitBtn4->click();  // the real scan of an empty sysfs
  EXPECT_EQ(d.ComboBox1->count(), 255);
  EXPECT_EQ(d.ComboBox1->currentIndex(), -1);

  peers::K6Sim a, b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  // Ports 4 and 9 are not consecutive, so the list must show the mapped port numbers and not mere
  // positions.
  AddUsbUnit(a, 4);
  AddUsbUnit(b, 9);
  d.BitBtn4->click();
  ASSERT_EQ(d.ComboBox1->count(), 2);
  EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("PORT:4"));
  EXPECT_EQ(d.ComboBox1->itemText(1), QStringLiteral("PORT:9"));
  // After a successful scan the first unit is selected, unlike the presets, where nothing is.
  EXPECT_EQ(d.ComboBox1->currentIndex(), 0);

  // And registers the chosen one over its port.
  d.ComboBox1->setCurrentIndex(1);
  d.BitBtn2->click();
  EXPECT_EQ(Texts(boxes), QStringList{QStringLiteral("Informacja: Moduł nagrywania zarejestrowany.")});
  EXPECT_EQ(d.result(), TK6SetUp::kRegisteredUsb);
  // The "~~9" shows that the second entry was used and not the preselected port 4.
  EXPECT_EQ(GetModuleIdentity(1), "K6S00001 ~~9");
  EXPECT_EQ(GetModuleKind(1), 'R');
}

TEST_F(K6DialogTest, LanRegistrationAgainstTheSimulatedUnit) {
  peers::K6SimLan lan;
  ASSERT_TRUE(lan.Start());
  TK6SetUp d(nullptr, 4);
  d.show();
  d.NetIP->setText(QStringLiteral("127.  0.  0.  1"));
  // The simulator's own port replaces the proposed 8504.
  d.NetPort->setText(QString::number(lan.Port()));
  d.BitBtn3->click();
  EXPECT_EQ(Texts(boxes), QStringList{QStringLiteral("Informacja: Moduł nagrywania zarejestrowany.")});
  EXPECT_EQ(d.result(), TK6SetUp::kRegisteredLan);
  // The identity keeps the address without the padding typed above.
  EXPECT_EQ(GetModuleIdentity(4), "K6S00001 --127.0.0.1:" + std::to_string(lan.Port()));

  // The same unit for another slot: -1.
  boxes.Clear();
  // Slot 4 still holds the unit, so registering it for slot 6 has to be refused and slot 6 has to
  // stay empty.
  TK6SetUp again(nullptr, 6);
  again.show();
  again.NetIP->setText(QStringLiteral("127.0.0.1"));
  again.NetPort->setText(QString::number(lan.Port()));
  again.BitBtn3->click();
  EXPECT_EQ(Texts(boxes),
            QStringList{QStringLiteral("Ostrzeżenie: Nie można wielokrotnie rejestrować tego samego modułu nagrywania.")});
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(GetModuleIdentity(6), "");

  // A unit that does not answer: 0.
  boxes.Clear();
  lan.SetDeaf(true);
  // Starts from the fixture's options, so the loopback address and the temporary folders stay; the
  // fixture's destructor restores the saved options afterwards.
  auto o = GetK6DiscoveryOptions();
  // The unit will not answer, so 300 ms instead of 3000 keeps the test short.
  o.linkRunWaitMs = 300;
  SetK6DiscoveryOptions(o);
  // Frees the unit from slot 4, so that its silence, and not a double registration, is the reason
  // for the refusal.
  SetModuleIdentity(4, "");
  // The refusal above left this dialog open with its address and port, so it can simply try again.
  again.BitBtn3->click();
  EXPECT_EQ(Texts(boxes), QStringList{QStringLiteral("Ostrzeżenie: Nie mogę wykryć modułu nagrywania.")});
}

TEST_F(K6DialogTest, TheSetUpButtonOpensTheUnitsDialogForTheSlot) {
  // A click on a disabled button does nothing, so recording must run and the kind must be 'R'
  // before the dialog is shown.
  SetSystemStopped(0);
  SetModuleKind(7, 'R');
  TK6SetUp d(nullptr, 7);
  d.show();
  int shownFor = 0;
  // Replaces the modal exec(), which would block the test, and notes the slot handed to the set-up
  // dialog.
  d.ShowConfig = [&](TK6Config& c) { shownFor = c.Tag; };
  d.BitBtn5->click();
  EXPECT_EQ(shownFor, 7);
  SetSystemStopped(1);
}

// ---- TK6Config -----------------------------------------------------------------------------

// A unit's system block with every edited field set.
Block SampleBlock() {
  Block b{};
  // Fills the bytes no field covers with a pattern (byte 200 holds 1400 mod 256 = 120), so a write
  // that disturbs them fails the whole-block comparisons.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::copy(mac, mac + 6, b.begin());
  // The value that NetMode shows as "100Mbs Full Duplex".
  b[6] = 1;
  // Five IPv4 values of four bytes each fill bytes 8 to 27, with the unit's address first and its
  // mask second.
  const std::uint8_t ip4[20] = {192, 168, 1, 50, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 8, 8, 1, 1, 1, 1};
  std::copy(ip4, ip4 + 20, b.begin() + 8);
  b[28] = 64;
  b[30] = 0x81;  // DHCP and a bit no box shows
  // 13 characters and two spaces fill the 15 bytes from 32 to 46; the edit shows the name without
  // the trailing spaces.
  const char name[] = "REJESTRATOR_1  ";
  std::copy(name, name + 15, b.begin() + 32);
  b[47] = 0;
  // Four IPv6 values of 16 bytes. As 48 is a multiple of 16, each runs from F0 to FF and reads
  // F0F1:F2F3 and so on up to FEFF.
  for (std::size_t i = 48; i < 112; ++i) b[i] = static_cast<std::uint8_t>(0xF0 + i % 16);
  // The low byte comes first: 0x34 and 0x12 make 0x1234 = 4660.
  b[128] = 0x34;  // 4660
  b[129] = 0x12;
  return b;
}

TEST_F(K6DialogTest, ConfigShowsTheBlockAndWritesOnlyAChange) {
  RecordingEngineOps ops;
  TK6Config d(nullptr, 2);
  // The dialog is not shown in this test, so no read replaces the sample block.
  d.Data1 = SampleBlock();
  d.ShowBlock(d.Data1);
  EXPECT_EQ(d.NetMac->text(), QStringLiteral("00-1A-2B-3C-4D-5E"));
  EXPECT_EQ(d.NetMode->currentText(), QStringLiteral("100Mbs Full Duplex"));
  EXPECT_EQ(d.Net4IP->displayText(), QStringLiteral("192.168.  1. 50"));
  EXPECT_EQ(d.Net4Mask->displayText(), QStringLiteral("255.255.255.  0"));
  EXPECT_EQ(d.Net6Sur->text(), QStringLiteral("64"));
  EXPECT_TRUE(d.NetDhcp->isChecked());
  EXPECT_EQ(d.NetNam->text(), QStringLiteral("REJESTRATOR_1"));
  EXPECT_EQ(d.Net6IP->text(), QStringLiteral("F0F1:F2F3:F4F5:F6F7:F8F9:FAFB:FCFD:FEFF"));
  EXPECT_EQ(d.NetPort->text(), QStringLiteral("4660"));
  SaveScreenshot(&d, "TK6Config", "settings");

  // Nothing changed: nothing asked, nothing written, and the dialog closes.
  d.BitBtn1->click();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ops.Calls().empty());
  EXPECT_EQ(d.result(), QDialog::Accepted);

  // A changed name: the question, then the write, the restart and the stop of recording.
  d.NetNam->setText(QStringLiteral("BIURO"));
  boxes.Answer(kIdYes);
  d.BitBtn1->click();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, QStringLiteral("Pytanie"));
  EXPECT_EQ(boxes.Shown()[0].Icon(), kMbIconQuestion);
  EXPECT_TRUE(boxes.Shown()[0].text.endsWith(QStringLiteral("\r\n\r\nCzy kontynuować ?")));
  // The order matters: the restart follows a successful write, and recording stops after both.
  EXPECT_EQ(ops.Calls(), (std::vector<std::string>{"WriteK6NetworkSetup(2)", "ResetK6Unit(2)", "StopRecording()"}));
  Block built;
  // The edits are unchanged since the click, so building again shows the contents of the edited
  // block.
  ASSERT_TRUE(d.BuildBlock(built));
  Block want = d.Data1;
  // The name is padded with spaces to its full 15 bytes, so nothing of the longer old name is left
  // behind it.
  const char name[] = "BIURO          ";
  std::copy(name, name + 15, want.begin() + 32);
  want[30] = 0x01;  // writing clears the other flag bits
  EXPECT_EQ(built, want);

  // "Nie": nothing written.
  ops.Clear();
  boxes.Answer(kIdNo);
  d.BitBtn1->click();
  EXPECT_TRUE(ops.Calls().empty());
}

TEST_F(K6DialogTest, ConfigStopsRecordingOnlyAfterTheWriteAndTheRestartSucceeded) {
  struct Case {
    int write, reset;
    std::vector<std::string> calls;
    const char* box;
  };
  // Each case lets one step fail; the steps after it must be absent from the calls, StopRecording
  // in both cases.
  const Case cases[] = {
      {0, 1, {"WriteK6NetworkSetup(3)"}, "Zapis ustawień nieudany."},
      {1, 0, {"WriteK6NetworkSetup(3)", "ResetK6Unit(3)"}, "Nieudana próba zresetowania modułu nagrywania.\r\n"
                                                         "Proszę zatrzymać system i wyłączyć, a następnie\r\n"
                                                         "ponownie włączyć zasilanie modułu nagrywania."},
  };
  for (const auto& c : cases) {
    RecordingEngineOps ops;
    boxes.Clear();
    TK6Config d(nullptr, 3);
    d.Data1 = SampleBlock();
    d.ShowBlock(d.Data1);
    // Some edit has to differ from what was shown, or the click would close the dialog without
    // asking or writing.
    d.NetDhcp->setChecked(false);
    ops.SetResult("WriteK6NetworkSetup", c.write);
    ops.SetResult("ResetK6Unit", c.reset);
    boxes.Answer(kIdYes);
    d.BitBtn1->click();
    EXPECT_EQ(ops.Calls(), c.calls);
    // The question comes first and the error second.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, QString::fromUtf8(c.box));
    EXPECT_EQ(boxes.Shown()[1].caption, QStringLiteral("Błąd"));
  }
}

TEST_F(K6DialogTest, ConfigRefusesNumbersTheirFieldsCannotHold) {
  RecordingEngineOps ops;
  TK6Config d(nullptr, 1);
  // Showing the dialog starts the read, and the recorder has no successful result scripted for it.
  d.show();  // no unit: the read fails
  ASSERT_EQ(Texts(boxes), QStringList{QStringLiteral("Błąd: Odczyt ustawień nieudany.")});
  EXPECT_FALSE(d.BitBtn1->isEnabled());  // unread blocks are never written
  boxes.Clear();
  // Puts a readable block in place by hand, so the range checks can be tried without a unit.
  d.Data1 = SampleBlock();
  d.ShowBlock(d.Data1);
  // 300 fits the mask's three digits but not a byte, so BuildBlock has to catch it.
  d.Net4Gate->setText(QStringLiteral("192.168.  1.300"));
  Block b;
  EXPECT_FALSE(d.BuildBlock(b));
  EXPECT_EQ(Texts(boxes), QStringList{QStringLiteral("Niewłaściwe ustawienie: Wartość spoza zakresu od 0 do 255.")});
  d.Net4Gate->setText(QStringLiteral("192.168.1.1"));
  // One more than 16 bits hold. This form's range starts at 0, whereas the LAN port in TK6SetUp
  // starts at 1.
  d.NetPort->setText(QStringLiteral("65536"));
  boxes.Clear();
  // The failed read disabled the button, and a disabled one would ignore the click.
  d.BitBtn1->setEnabled(true);
  d.BitBtn1->click();
  EXPECT_EQ(Texts(boxes), QStringList{QStringLiteral("Niewłaściwe ustawienie: Wartość spoza zakresu od 0 do 65535.")});
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(ops.CallsOf("Write").empty());
}

TEST_F(K6DialogTest, ConfigKeyFilters) {
  TK6Config d(nullptr, 1);
  d.show();
  d.NetNam->clear();
  // Letters become capitals, while the dash, the space and the full stop are dropped.
  QTest::keyClicks(d.NetNam, QStringLiteral("ab-c d_1."));
  EXPECT_EQ(d.NetNam->text(), QStringLiteral("ABCD_1"));
  d.NetMac->setFocus();
  // In a masked field typing starts at the cursor, so it is put on the first pair.
  d.NetMac->setCursorPosition(0);
  // "a1" fills the first pair, "z" and "g" are no hex digits and are ignored, and "2" lands behind
  // the dash: "A1-2".
  QTest::keyClicks(d.NetMac, QStringLiteral("a1zg2"));
  EXPECT_TRUE(d.NetMac->displayText().startsWith(QStringLiteral("A1-2"))) << Ss(d.NetMac->displayText());
}

// Read and programmed through a running link to the simulated unit on its pseudo-terminal.
TEST_F(K6DialogTest, ConfigAgainstTheSimulatedUnit) {
  peers::K6Sim sim;
  ASSERT_TRUE(sim.Start());
  Block unit = SampleBlock();
  sim.SetConfigBlock(1, std::vector<std::uint8_t>(unit.begin(), unit.end()));
  // Kept to show at the end that programming leaves the channel block alone.
  const std::vector<std::uint8_t> channels = sim.ConfigBlock(2);
  const std::string path = sim.DevicePath();
  auto comm = std::make_unique<TK6Comm>();
  comm->Instance = 5;
  comm->InstConf = k6test::SimInstConf(peers::K6SimOptions{});
  comm->LinkFactory = [path] { return MakeK6SerialLink(path); };
  // The slot gets a raw pointer while this test keeps the ownership, so the slot must be emptied
  // before comm goes away.
  SetModuleComm(5, comm.get());
  ASSERT_TRUE(comm->Start());
  // The link starts in the background; this waits for Run for at least 1000 steps of 2 ms, about
  // two seconds, before giving up.
  for (int i = 0; i < 1000 && !comm->Run; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(comm->Run);

  RecordingEngineOps ops;  // the unit's operations run; the stop of recording is only noted
  // Reading, writing and restarting go on to the real operations and are recorded as well.
  for (const char* op : {"ReadK6NetworkSetup", "WriteK6NetworkSetup", "ResetK6Unit"}) ops.PassThrough(op);
  {
    TK6Config d(nullptr, 5);
    d.show();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(d.BitBtn1->isEnabled());
    EXPECT_EQ(d.NetNam->text(), QStringLiteral("REJESTRATOR_1"));
    EXPECT_EQ(d.Data1, unit);
    d.BitBtn1->click();  // unchanged
    // The read on showing is the single call: an unchanged form neither writes nor restarts the
    // unit.
    EXPECT_EQ(ops.Calls(), std::vector<std::string>{"ReadK6NetworkSetup(5)"});
    EXPECT_EQ(sim.Resets(), 0);
  }
  TK6Config d(nullptr, 5);
  d.show();
  d.Net4IP->setText(QStringLiteral("10.0.0.9"));
  d.NetPort->setText(QStringLiteral("9000"));
  boxes.Answer(kIdYes);
  d.BitBtn1->click();
  EXPECT_EQ(ops.CallsOf("ResetK6Unit").size(), 1u);
  EXPECT_EQ(ops.Count("StopRecording"), 1);
  EXPECT_EQ(sim.Resets(), 1);
  Block want = unit;
  // 9000 is 0x2328, so byte 128 gets 0x28 and byte 129 gets 0x23.
  want[8] = 10, want[9] = 0, want[10] = 0, want[11] = 9;
  // The sample's 0x81 loses its upper bit on writing, while DHCP stays on.
  want[30] = 0x01;
  want[128] = 9000 & 0xFF, want[129] = 9000 >> 8;
  const std::vector<std::uint8_t> written = sim.ConfigBlock(1);
  ASSERT_EQ(written.size(), want.size());
  // Compares all 2,048 bytes as the unit received them, the ones no edit covers included.
  EXPECT_TRUE(std::equal(written.begin(), written.end(), want.begin()));
  EXPECT_EQ(sim.ConfigBlock(2), channels);

  // Emptied first, so nothing can reach comm through the slot while its link stops and it is
  // destroyed.
  SetModuleComm(5, nullptr);
  EXPECT_TRUE(comm->StopLink(5000));
}

}  // namespace
}  // namespace orv
