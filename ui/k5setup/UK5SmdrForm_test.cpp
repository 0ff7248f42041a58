// The SMDR preview and terminal: the drawer's cells, the header rows, the preview of the
// simulated recorder's data stream, and the terminal on a pseudo-terminal with its port
// settings, modem lines, typed keys and the saved session.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <array>
#include <string>

#include "k5/UK5Config.h"
#include "k5/UK5Locked.h"
#include "k5/UK5Naglowek.h"
#include "k5/URejInst.h"
#include "platform/SerialPort.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/K5SetupTestKit.h"
#include "ui/k5setup/UK5SmdrDraw.h"
#include "ui/k5setup/UK5SmdrForm.h"

namespace orv::test {
namespace {

constexpr int kHeight = 600;

TK5SmdrFraming CrLf() {
  TK5SmdrFraming f;
  f.sync[0] = '\r';
  f.sync[1] = '\n';
  return f;
}

struct Cell {
  int column, line;
  bool control;
};

std::vector<Cell> Draw(const std::string& bytes, const TK5SmdrFraming& f, int height = kHeight) {
  TK5SmdrCursor c;
  std::vector<Cell> out;
  for (const char ch : bytes) {
    const TK5SmdrCell cell = c.Put(static_cast<std::uint8_t>(ch), f, height);
    if (cell.drawn)
      out.push_back({(cell.x - (cell.control ? 0 : 1)) / kK5SmdrCellWidth,
                     (cell.y - kK5SmdrTextTop - (cell.control ? 2 : 0)) / kK5SmdrLineHeight, cell.control});
  }
  return out;
}

TEST(K5SmdrDraw, SyncCharactersBreakLinesAfterThemselves) {
  const auto cells = Draw("A1\r\nB2", CrLf());
  ASSERT_EQ(cells.size(), 6u);
  const Cell want[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {3, 0, true}, {0, 1, false}, {1, 1, false}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(cells[i].column, want[i].column) << i;
    EXPECT_EQ(cells[i].line, want[i].line) << i;
    EXPECT_EQ(cells[i].control, want[i].control) << i;
  }
  // CR and LF alone break nothing without being sync characters.
  EXPECT_EQ(Draw("A\r\nB", TK5SmdrFraming{}).back().line, 0);
}

TEST(K5SmdrDraw, TrapsTakeNoColumnAndLongLinesWrapAt256) {
  TK5SmdrFraming f = CrLf();
  f.trap[3] = '#';
  const auto cells = Draw("A#B", f);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[1].column, 1);

  const auto wide = Draw(std::string(300, 'x'), f);
  ASSERT_EQ(wide.size(), 300u);
  EXPECT_EQ(wide[255].column, 255);
  EXPECT_EQ(wide[255].line, 0);
  EXPECT_EQ(wide[256].column, 0);
  EXPECT_EQ(wide[256].line, 1);
  EXPECT_EQ(wide[299].column, 43);
  // A byte 255 is no sync character even where a place is unused.
  EXPECT_EQ(Draw("a\xff" "b", f).back().line, 0);
}

TEST(K5SmdrDraw, TheTextScrollsAtTheBottomOfThePicture) {
  // 240 pixels: lines 0-5 fit above 240 - 32; the seventh line scrolls.
  TK5SmdrCursor c;
  const TK5SmdrFraming f = CrLf();
  int scrolls = 0;
  for (int i = 0; i < 10; ++i) {
    for (const char ch : std::string("x\n")) {
      const TK5SmdrCell cell = c.Put(static_cast<std::uint8_t>(ch), f, kK5SmdrMinImageHeight);
      scrolls += cell.scrolled ? 1 : 0;
      if (cell.drawn) {
        EXPECT_LE(cell.y + kK5SmdrLineHeight, kK5SmdrMinImageHeight);
      }
    }
  }
  // Lines 0-4 begin above 208; each later one scrolls and stays the fifth.
  EXPECT_EQ(scrolls, 5);
  EXPECT_EQ(c.line, 4);
}

class K5SmdrWindow : public K5SetupTest {
 protected:
  void SetUp() override {
    K5SetupTest::SetUp();
    // The exchange ends its lines with CR LF.
    ASSERT_TRUE(K5SetSmdrSynch(kInst, 0, '\r'));
    ASSERT_TRUE(K5SetSmdrSynch(kInst, 1, '\n'));
    for (std::uint8_t n = 2; n < 4; ++n) ASSERT_TRUE(K5SetSmdrSynch(kInst, n, 255));
    for (std::uint8_t n = 0; n < 8; ++n) ASSERT_TRUE(K5SetSmdrPulapka(kInst, n, 255));
  }
  void TearDown() override {
    SetK5SessionFileChooser({});
    K5SetupTest::TearDown();
  }
  std::string Session() { return LockedK5GetModemLog(kInst); }
  // Runs the window's timer until the session holds what is wanted (a peer on a pseudo-terminal
  // or in the process has it within a few rounds).
  bool TickUntil(TK5Smdr& w, const std::string& part) {
    for (int i = 0; i < 200 && Session().find(part) == std::string::npos; ++i) {
      w.Timer1Timer();
      SpinEvents();
    }
    return Session().find(part) != std::string::npos;
  }
  QColor Pixel(const TK5Smdr& w, int row, int column) {
    // The cell's corner: its background, whatever character it shows.
    return w.Picture().pixelColor(column * kK5SmdrCellWidth, 54 + 17 * row + 1);
  }
};

TEST_F(K5SmdrWindow, HeaderFiveDrawsInRowOneOverWhatHeaderOneShowed) {
  SetRec([](TK5InstRec& r) { std::memset(r.Konfig.RBuf.Bytes + kK5SmdrFormats, 0xFF, 2048); });
  ASSERT_TRUE(K5SetNagRokPos(kInst, 1, 10, 31));
  ASSERT_TRUE(K5SetNagRokPos(kInst, 5, 3, 31));
  ASSERT_TRUE(K5SetNagMiesiacPos(kInst, 5, 5, 31));
  ASSERT_TRUE(K5SetNagNumerAbonentaPos(kInst, 5, 20, 31));
  ASSERT_TRUE(K5SetNagNumerAbonentaLen(kInst, 5, 4));
  TK5Smdr w(nullptr);
  w.ShowProfil(kInst);
  w.Timer1->stop();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Podgląd łącza smdr centrali"));
  EXPECT_FALSE(w.Panel1->isVisible());
  EXPECT_EQ(w.Picture().width(), 3071);

  w.WyswietlNaglowek(14, 1, 0);
  EXPECT_EQ(std::string(w.DefBuf[1].data() + 10, 2), "RR");
  w.WyswietlNaglowek(14, 5, 2);
  const std::string row(w.DefBuf[1].data(), 30);
  EXPECT_EQ(row.substr(3, 4), "RRMM");
  EXPECT_EQ(row.substr(10, 2), "  ") << "header 1's field is gone";
  EXPECT_EQ(row.substr(20, 4), "aaaa");
  EXPECT_EQ(Pixel(w, 1, 3), QColor(Qt::red)) << "the selected section";
  EXPECT_EQ(Pixel(w, 1, 5), QColor(0x00, 0x80, 0x00)) << "the selected item";
  EXPECT_EQ(Pixel(w, 1, 20), QColor(0x80, 0x80, 0x80)) << "another section";
  EXPECT_EQ(Pixel(w, 1, 30), QColor(0x00, 0x00, 0x80)) << "the row itself";
  EXPECT_EQ(Pixel(w, 0, 3), QColor(Qt::black));
  SaveScreenshot(&w, "TK5Smdr", "preview_header");
  w.close();
}

TEST_F(K5SmdrWindow, ThePreviewDrawsAndKeepsTheRecordersDataStream) {
  RecorderOnUsb();
  AppendK5BufRS232(kInst, "old\r\n");
  TK5Inst& d = Open();
  d.SmdrPreviewOn();
  ASSERT_NE(d.Smdr, nullptr);
  d.Smdr->Timer1->stop();
  // One data-frame record: its length in the low bits of the first byte.
  std::array<std::uint8_t, 32> rec{};
  const std::string line = "0012 123456 00:01:05\r\n";
  rec[0] = static_cast<std::uint8_t>(0x20 | line.size());
  std::memcpy(rec.data() + 1, line.data(), line.size());
  sim_.Recorder().AddRecord(rec);
  sim_.Recorder().SetStreamPace(0);
  ASSERT_TRUE(TickUntil(*d.Smdr, line));
  EXPECT_EQ(Session().rfind("old\r\n<SMDR>\r\n", 0), 0u) << "the replay, then the preview's mark";
  EXPECT_EQ(d.Smdr->Cursor.line, 1) << "old, then the stream's line after it";
  SaveScreenshot(d.Smdr, "TK5Smdr", "preview");
  d.SmdrPreviewOff();
  EXPECT_EQ(BoxTexts().back(), QStringLiteral("Czy zapisać sesję SMDR-u ?"));
}

TEST_F(K5SmdrWindow, TheTerminalOpensItsPortSendsKeysAndSavesTheSession) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.path.empty());
  MapPorts(pty.path);
  SetSimulatedModemLines(pty.path, [] { return kSerialLineCd | kSerialLineRi; });
  AppendK5BufRS232(kInst, "old\r\n");
  const std::string saved = GetDataFolder() + "sesja.log";
  SetK5SessionFileChooser([&](QWidget*, const QString& title, const QString& name, const QString&) {
    EXPECT_EQ(title, QStringLiteral("Zapis sesji terminala"));
    EXPECT_EQ(name, QStringLiteral("Terminal.log"));
    return QString::fromStdString(saved);
  });
  boxes = std::make_unique<ScriptedMessageBox>();
  {
    TK5Smdr w(nullptr);
    w.OpenTerminal(kInst);
    w.Timer1->stop();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Terminal"));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(w.RadioButton[i]->isEnabled(), i == 2) << i;

    // No speed chosen: a hint, and the port stays closed.
    w.RadioButton[2]->setChecked(true);
    EXPECT_FALSE(w.RadioButton[2]->isChecked());
    EXPECT_EQ(BoxTexts().back(), QStringLiteral("Proszę wybrać prędkość połączenia."));
    w.Speed[4]->setChecked(true);
    w.DataBits[3]->setChecked(true);
    w.Parity[0]->setChecked(true);
    w.RadioButton[2]->setChecked(true);
    ASSERT_TRUE(w.RadioButton[2]->isChecked());
    EXPECT_EQ(Session(), "old\r\n<9600,8,0>\r\n");
    w.FormPaint();
    EXPECT_EQ(w.Cursor.line, 1) << "the replay: the old line and the settings' line";
    EXPECT_TRUE(w.Cursor.sync);

    ASSERT_EQ(::write(pty.master, "AB\r\n", 4), 4);
    ASSERT_TRUE(TickUntil(w, "AB\r\n"));
    EXPECT_TRUE(w.Line[0]->isChecked()) << "DCD";
    EXPECT_TRUE(w.Line[8]->isChecked()) << "RI";
    EXPECT_FALSE(w.Line[5]->isChecked()) << "DSR";

    QTest::keyClick(&w, Qt::Key_X, Qt::NoModifier);
    char got = 0;
    pollfd p{pty.master, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 2000), 0);
    ASSERT_EQ(::read(pty.master, &got, 1), 1);
    EXPECT_EQ(got, 'x');
    SaveScreenshot(&w, "TK5Smdr", "terminal");

    // "Dokładna": the typed speed, any number, the port opened again with it.
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("64000"));
    w.Speed[12]->setChecked(true);
    EXPECT_TRUE(w.RadioButton[2]->isChecked());
    EXPECT_EQ(Session().substr(Session().size() - 13), "<64000,8,0>\r\n");
    std::uint32_t baud = 0;
    // Read on the master side, which reports its slave's line (the port is opened exclusively).
    EXPECT_EQ(SerialSpeedOf(pty.master, baud), 0);
    EXPECT_EQ(baud, 64000u) << "the port's device runs at it";

    boxes->Answer(kIdYes);
    w.close();
    EXPECT_EQ(BoxTexts().back(), QStringLiteral("Czy zapisać sesję terminala ?"));
  }
  SetSimulatedModemLines(pty.path, {});
  EXPECT_EQ(ReadText(saved), "old\r\n<9600,8,0>\r\nAB\r\n<64000,8,0>\r\n");
}

}  // namespace
}  // namespace orv::test
