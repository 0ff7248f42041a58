// The IP module finder against module responders on a loopback socket (the broadcast target is
// the setting that aims it there): rows per level, the 16-reply limit, the editing rules, the
// service code, and what the write-back sends or refuses.
#include <QPushButton>
#include <QTableWidget>
#include <fstream>

#include "core/Paths.h"
#include "core/UTypy.h"
#include "k5/UK5Locked.h"
#include "k5/UUDPClient.h"
#include "platform/Socket.h"
#include "ui/k5setup/UK5Netw.h"
#include "tests/support/K5SetupTestKit.h"
#include "ui/window/USysSetDialogs.h"

namespace orv::test {
namespace {

struct Entry {
  std::uint8_t flags;
  std::uint16_t port;
  std::uint8_t service;
};

std::array<std::uint8_t, 512> Block(const char* id, std::array<std::uint8_t, 4> ip, bool dhcp,
                                    std::initializer_list<Entry> entries) {
  std::array<std::uint8_t, 512> b{};
  std::memcpy(b.data() + 8, id, 8);
  std::memcpy(b.data() + 16, ip.data(), 4);
  const std::uint8_t mask[4] = {255, 255, 255, 0};
  std::memcpy(b.data() + 20, mask, 4);
  b[24] = ip[0], b[25] = ip[1], b[26] = ip[2], b[27] = 1;
  b[32] = dhcp ? 1 : 0;
  std::size_t i = 0;
  for (const Entry& e : entries) {
    std::uint8_t* p = b.data() + 256 + 4 * i++;
    p[0] = e.flags, p[1] = static_cast<std::uint8_t>(e.port >> 8), p[2] = static_cast<std::uint8_t>(e.port);
    p[3] = e.service;
  }
  return b;
}

std::array<std::uint8_t, 512> Module(int n) {
  char id[16];
  std::snprintf(id, sizeof id, "Z5ER%04d", n % 10000);
  return Block(id, {192, 168, 0, static_cast<std::uint8_t>(10 + n)}, false,
               {{0xC0, 9084, 1}, {0x40, 80, 2}, {0x40, static_cast<std::uint16_t>(7000 + n), 3}});
}

class K5Finder : public K5SetupTest {
 protected:
  void SetUp() override {
    K5SetupTest::SetUp();
    ASSERT_EQ(module_.Bind("127.0.0.1", 0), 0);
    SetK5UdpBroadcastTarget("127.0.0.1", module_.LocalPort());
    ASSERT_EQ(LockedK5UdpCreate(), 0);
    SetErrorBeepHook([this] { ++beeps_; });
    boxes = std::make_unique<ScriptedMessageBox>();
  }
  void TearDown() override {
    finder_.reset();
    SetErrorBeepHook(nullptr);
    (void)LockedK5UdpFree();
    SetK5UdpBroadcastTarget(kK5UdpBroadcastAddress, kK5IpModuleUdpPort);
    K5SetupTest::TearDown();
  }
  // What the finder sent, datagram by datagram, until none comes within a short look.
  std::vector<std::string> Received() {
    std::vector<std::string> out;
    char buf[1024];
    for (;;) {
      const ssize_t n = module_.RecvFrom(buf, sizeof buf, 50, &from_, &fromPort_);
      if (n < 0) return out;
      out.emplace_back(buf, static_cast<std::size_t>(n));
    }
  }
  void Reply(const std::array<std::uint8_t, 512>& block, std::size_t extra = 0) {
    std::vector<std::uint8_t> d{'R', 'D'};
    d.insert(d.end(), block.begin(), block.end());
    d.resize(d.size() + extra, 0);
    ASSERT_EQ(module_.SendTo(d.data(), d.size(), from_, fromPort_), static_cast<ssize_t>(d.size()));
  }
  // A finder shown (its search sent), the modules' replies, their collection.
  TK5Netw& Search(int modules, std::int8_t level = 2) {
    if (!finder_) {
      finder_ = std::make_unique<TK5Netw>(nullptr);
      finder_->Prof = kInst;
      finder_->Level = level;
      finder_->show();
    } else {
      finder_->Level = level;
      finder_->BitBtn1Click();
    }
    const auto sent = Received();
    EXPECT_EQ(sent, std::vector<std::string>{"rd"});
    for (int n = 1; n <= modules; ++n) Reply(Module(n));
    finder_->Timer1Timer();
    return *finder_;
  }
  void SetCode(const std::string& code) {
    std::ofstream(IncludeTrailingSlash(GetDataFolder()) + "K5Setup.ini") << "FinderCode=" << code << "\n";
  }

  UdpSocket module_;
  std::string from_;
  std::uint16_t fromPort_ = 0;
  std::unique_ptr<TK5Netw> finder_;
  int beeps_ = 0;
};

TEST_F(K5Finder, ThreeModulesGiveThreeRowsWithTheirSerialEntry) {
  TK5Netw& f = Search(3);
  EXPECT_EQ(f.BCount, 3);
  ASSERT_EQ(f.RowCount(), 4);
  const char* row2[] = {"Z5ER0002", "192.168.0.12", "255.255.255.0", "192.168.0.1", "Nie", "TCP", "7002", "Rs232"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(f.Cell(2, c), QString::fromUtf8(row2[c])) << c;
  EXPECT_EQ(f.Cell(0, 5), QStringLiteral("Protokół"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Dostęp sieciowy"));
  EXPECT_FALSE(f.BitBtn4->isEnabled());
  EXPECT_FALSE(f.Button1->isVisible());
  SaveScreenshot(&f, "TK5Netw", "level2");
}

TEST_F(K5Finder, ASeventeenthReplyIsNotRead) {
  TK5Netw& f = Search(17);
  EXPECT_EQ(f.BCount, 16);
  EXPECT_EQ(f.RowCount(), 17);
  std::uint8_t buf[600];
  EXPECT_EQ(LockedK5UdpRead(buf, sizeof buf, 1, sizeof buf, 1000), 514);  // still waiting there
}

TEST_F(K5Finder, AReplyOfAnotherLengthEndsTheCollection) {
  finder_ = std::make_unique<TK5Netw>(nullptr);
  finder_->show();
  (void)Received();
  Reply(Module(1));
  Reply(Module(2), 1);  // 515 bytes
  Reply(Module(3));
  finder_->Timer1Timer();
  EXPECT_EQ(finder_->BCount, 1);
  EXPECT_EQ(finder_->RowCount(), 2);
}

TEST_F(K5Finder, LevelsShowEntriesInUseOrAll) {
  TK5Netw& f = Search(1, 1);
  EXPECT_EQ(f.RowCount(), 4);  // three entries in use
  EXPECT_EQ(f.Cell(2, 0), QStringLiteral("^^^"));
  EXPECT_EQ(f.Cell(2, 7), QStringLiteral("Http"));
  Search(2, 0);
  EXPECT_EQ(f.RowCount(), 129);
  EXPECT_EQ(f.Cell(65, 0), QStringLiteral("Z5ER0002"));
  EXPECT_EQ(f.Cell(64, 5), QStringLiteral("---"));
  // Level 0 writes only one module's 64 rows: with two, nothing goes out.
  f.StringGrid1GetEditText(1, 6);
  ASSERT_TRUE(f.StringGrid1SetEditText(1, 6, QStringLiteral("9999")));
  f.BitBtn4Click();
  EXPECT_TRUE(Received().empty());
  EXPECT_TRUE(f.Timer2->isActive());
  EXPECT_FALSE(f.BitBtn1->isEnabled());
}

TEST_F(K5Finder, EditingFollowsTheLevel) {
  TK5Netw& f = Search(2);
  f.StringGrid1GetEditText(1, 7);
  EXPECT_FALSE(f.StringGrid1SetEditText(1, 7, QStringLiteral("Http")));
  EXPECT_EQ(f.Cell(1, 7), QStringLiteral("Rs232"));
  EXPECT_EQ(beeps_, 1);
  EXPECT_FALSE(f.BitBtn4->isEnabled());
  f.StringGrid1GetEditText(1, 6);
  EXPECT_TRUE(f.StringGrid1SetEditText(1, 6, QStringLiteral("7100")));
  EXPECT_TRUE(f.BitBtn4->isEnabled());
  // The level-2 write-back: the module's own block with the new serial port.
  f.BitBtn4Click();
  const auto sent = Received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].substr(0, 2), "wr");
  ASSERT_EQ(sent[0].size(), 514u);
  auto expected = Module(1);
  expected[256 + 8 + 1] = 7100 >> 8, expected[256 + 8 + 2] = 7100 & 0xFF;
  EXPECT_EQ(sent[0].substr(2), std::string(expected.begin(), expected.end()));
}

TEST_F(K5Finder, AddressesAreCheckedOnWriteBack) {
  const struct {
    const char* typed;
    bool sent;
  } cases[] = {{"192.168.0", false}, {"192.168.0.300", false}, {"$C0.168.0.7", true}, {".1.2.3", false}};
  for (const auto& c : cases) {
    TK5Netw& f = Search(1);
    f.StringGrid1GetEditText(1, 1);
    ASSERT_TRUE(f.StringGrid1SetEditText(1, 1, QString::fromLatin1(c.typed)));
    const std::size_t before = boxes->Shown().size();
    f.BitBtn4Click();
    const auto sent = Received();
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u) << c.typed;
    EXPECT_EQ(boxes->Shown().size() - before, c.sent ? 0u : 1u) << c.typed;
    if (c.sent && !sent.empty()) {
      EXPECT_EQ(static_cast<std::uint8_t>(sent[0][2 + 16]), 192) << c.typed;
    }
  }
  EXPECT_EQ(boxes->Shown().back().text, QStringLiteral("Błąd w konfiguracji. Proszę sprawdzić."));
  EXPECT_EQ(boxes->Shown().back().caption, QStringLiteral("Błąd"));
}

TEST_F(K5Finder, TheServiceCodeAndTwoMoreKeysReachTheDeepestLevel) {
  TK5Netw& f = Search(1);
  // No code set: typing changes nothing.
  for (QChar k : QStringLiteral("AbCdEf")) f.BitBtn1KeyPress(k);
  EXPECT_EQ(f.Level, 2);
  SetCode("AbCdEf");
  f.BitBtn1Click();  // clears what was typed
  (void)Received();
  for (QChar k : QStringLiteral("abcdef")) f.BitBtn1KeyPress(k);  // case counts
  EXPECT_EQ(f.Level, 2);
  f.BitBtn1Click();
  (void)Received();
  for (QChar k : QStringLiteral("AbCdEf")) f.BitBtn1KeyPress(k);
  EXPECT_EQ(f.Level, 1);
  f.BitBtn1KeyPress(QLatin1Char('x'));
  f.BitBtn1KeyPress(QLatin1Char('y'));
  EXPECT_EQ(f.Level, -1);
  EXPECT_TRUE(f.Button1->isVisible());
  EXPECT_EQ(f.StringGrid1->palette().color(QPalette::Text), QColor(Qt::red));
  f.BitBtn1KeyPress(QLatin1Char('z'));
  EXPECT_EQ(f.Level, -1);

  // At -1 every cell is editable and the module's 64 rows go out as "rs".
  Search(1, -1);
  EXPECT_EQ(f.RowCount(), 65);
  f.Button1Click();
  EXPECT_EQ(f.Cell(1, 1), QStringLiteral("192.168.0.200"));
  EXPECT_EQ(f.Cell(2, 6), QStringLiteral("80"));
  EXPECT_EQ(f.RowCount(), 65);
  SaveScreenshot(&f, "TK5Netw", "level-1");
  f.StringGrid1GetEditText(2, 0);
  EXPECT_TRUE(f.StringGrid1SetEditText(2, 0, QStringLiteral("x")));  // even "^^^" rows
  f.BitBtn4Click();
  const auto sent = Received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(0, 2), "rs");
  EXPECT_EQ(sent[0].substr(2 + 8, 8), "00000000");
  EXPECT_EQ(static_cast<std::uint8_t>(sent[0][2 + 256]), 0x40);
  EXPECT_EQ(static_cast<std::uint8_t>(sent[0][2 + 259]), 3);
  EXPECT_EQ(static_cast<std::uint8_t>(sent[0][2 + 263]), 2);
  // Closing goes back to the normal level.
  f.FormClose();
  EXPECT_EQ(f.Level, 2);
  EXPECT_FALSE(f.Button1->isVisible());
}

TEST_F(K5Finder, OkTakesTheSelectedModulesAddressAndPort) {
  TK5Netw& f = Search(2);
  f.StringGrid1->setCurrentCell(1, 0);
  f.BitBtn2Click();
  EXPECT_EQ(f.result(), QDialog::Accepted);
  std::string address;
  std::uint16_t port = 0;
  SetRec([&](TK5InstRec& r) {
    address = r.NetAddress.Get();
    port = r.NetPort;
  });
  EXPECT_EQ(address, "192.168.0.12");
  EXPECT_EQ(port, 7002);
}

TEST(K5NetwBlock, FinderCodeIsSixLettersAsTyped) {
  EXPECT_EQ(K5ParseFinderCode("FinderCode=AbCdEf\n"), "AbCdEf");
  EXPECT_EQ(K5ParseFinderCode("findercode = \n"), "");
  EXPECT_EQ(K5ParseFinderCode("FinderCode=AbC1Ef\n"), "");
  EXPECT_EQ(K5ParseFinderCode("ServiceChord=ABC\n"), "");
}

}  // namespace
}  // namespace orv::test
