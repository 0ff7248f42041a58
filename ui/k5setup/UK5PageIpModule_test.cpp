// The IP module page (values, DHCP, port ranges, the masked PBX password) and the detection
// behind "Szukaj": the module's settings page over HTTP from the simulated recorder, or the
// finder when no module answers.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "k5/UK5Config.h"
#include "k5/UK5Link.h"
#include "k5/UUDPClient.h"
#include "platform/Socket.h"
#include "ui/k5setup/UK5Hooks.h"
#include "ui/k5setup/UK5Netw.h"
#include "tests/support/K5SetupTestKit.h"

namespace orv::test {
namespace {

class K5SetupIpModule : public K5SetupTest {
 protected:
  void SetUp() override {
    K5SetupTest::SetUp();
    boxes = std::make_unique<ScriptedMessageBox>();
  }
  TK5Inst& OpenIp() {
    TK5Inst& d = Open();
    d.First = false;
    d.OpenPage(kK5PageIpModule, QStringLiteral("Edycja nastaw modułu IP"));
    return d;
  }
  int Node(std::uint8_t a, std::uint8_t c) {
    for (int n = 0; n < dlg->TreeNodes->Count(); ++n)
      if (dlg->TreeNodes->Tag(n) == PackNodeTag(a, 0, c)) return n;
    return -1;
  }
  QString Text(std::uint8_t a, std::uint8_t c) { return dlg->TreeNodes->Text(Node(a, c)); }
  QLineEdit* Edit(std::uint8_t a, std::uint8_t c) {
    dlg->SelectNode(Node(a, c));
    dlg->LaunchEditor(Node(a, c));
    return dlg->Edit;
  }
  void Commit(std::uint8_t a, std::uint8_t c, const QString& text) {
    QLineEdit* e = Edit(a, c);
    ASSERT_NE(e, nullptr);
    e->setText(text);
    dlg->Timer2Timer();
  }
};

TEST_F(K5SetupIpModule, ValuesShowAndDhcpHidesTheAddresses) {
  ASSERT_TRUE(K5SetIpAddress(kInst, "192.168.0.200"));
  ASSERT_TRUE(K5SetIpTcpPort(kInst, 7000));
  ASSERT_TRUE(K5SetIpPbxProtocol(kInst, 1));
  ASSERT_TRUE(K5SetIpPbxPassword(kInst, "pbx123"));
  OpenIp();
  EXPECT_EQ(Text(0, 0), QStringLiteral("Moduł IP"));
  EXPECT_EQ(Text(0, 1), QStringLiteral("Zaprogramuj Z5ER  : Nieaktywne"));
  EXPECT_EQ(Text(0, 3), QStringLiteral("Numer IP          : 192.168.0.200"));
  EXPECT_EQ(Text(0, 9), QStringLiteral("Pobierz IP z DHCP : Nie"));
  EXPECT_EQ(Text(0, 10), QStringLiteral("Port TCP ( K5@ )  : 7000"));
  EXPECT_EQ(Text(1, 1), QStringLiteral("Protokół : Panasonic KX-TD(A)(E)"));
  EXPECT_EQ(Text(1, 5), QStringLiteral("Hasło    : ******"));
  QLineEdit* e = Edit(1, 5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->echoMode(), QLineEdit::Password);
  dlg->FreeEditors();

  dlg->SelectNode(Node(0, 9));
  dlg->LaunchEditor(Node(0, 9));
  ASSERT_NE(dlg->CheckBox, nullptr);
  dlg->CheckBox->setChecked(true);
  dlg->Timer2Timer();
  for (std::uint8_t c = 3; c <= 7; ++c) EXPECT_TRUE(Text(0, c).endsWith(QStringLiteral(": --"))) << int(c);
  EXPECT_EQ(Text(0, 8), QStringLiteral("Nazwa sieciowa    : ") + QString::fromStdString(K5GetIpName(kInst)));
  EXPECT_TRUE(dlg->Zastosuj->isEnabled());
  SaveScreenshot(dlg.get(), "TK5Inst", "ipmodule");
}

TEST_F(K5SetupIpModule, PortsOutsideSixteenBitsAreRefused) {
  OpenIp();
  const struct {
    std::uint8_t a, c;
    const char* typed;
    std::uint16_t stored;
    bool refused;
  } cases[] = {{0, 10, "65535", 65535, false}, {0, 10, "65536", 65535, true}, {0, 11, "-1", 0, true},
               {0, 12, "$50", 80, false},      {1, 3, "70000", 0, true},     {1, 3, "2300", 2300, false}};
  for (const auto& c : cases) {
    const std::size_t before = boxes->Shown().size();
    Commit(c.a, c.c, QString::fromLatin1(c.typed));
    const std::uint16_t got = c.a == 1 ? K5GetIpPbxPort(kInst)
                              : c.c == 10 ? K5GetIpTcpPort(kInst)
                              : c.c == 11 ? K5GetIpUdpPort(kInst)
                                          : K5GetIpHttpPort(kInst);
    EXPECT_EQ(got, c.stored) << c.typed;
    EXPECT_EQ(boxes->Shown().size() - before, c.refused ? 1u : 0u) << c.typed;
  }
  EXPECT_EQ(boxes->Shown().back().text, QStringLiteral("Wartość spoza zakresu od 0 do 65535."));
}

TEST_F(K5SetupIpModule, DetectionTakesTheModulesAddressAndPort) {
  UseTcp(kInst);
  SetK5IpModuleSearchTarget("127.0.0.1", std::to_string(sim_.TcpPort()));
  TK5Inst& d = Open();
  d.First = false;
  K5FindIpModule(d);
  SetK5IpModuleSearchTarget(kK5IpModuleFactoryName, kK5IpModuleHttpPort);
  EXPECT_EQ(d.NetAddress->text(), QStringLiteral("192.168.1.50"));
  EXPECT_EQ(d.NetPort->text().trimmed(), QStringLiteral("9000"));
  std::string address;
  std::uint16_t port = 0;
  SetRec([&](TK5InstRec& r) {
    address = r.NetAddress.Get();
    port = r.NetPort;
  });
  EXPECT_EQ(address, "192.168.1.50");
  EXPECT_EQ(port, 9000);
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_TRUE(boxes->Shown()[0].text.startsWith(QStringLiteral("Odnaleziono moduł Z5ER")));
  EXPECT_EQ(boxes->Shown()[0].caption, QStringLiteral("Informacja"));
  EXPECT_EQ(d.StatusText(), QString());
}

TEST_F(K5SetupIpModule, WithoutAnAnswerTheFinderOpensAndItsCancelKeepsTheAddress) {
  std::uint16_t closed;
  {
    TcpListener gone;
    ASSERT_EQ(gone.Listen("127.0.0.1", 0), 0);
    closed = gone.LocalPort();
  }
  UdpSocket modules;
  ASSERT_EQ(modules.Bind("127.0.0.1", 0), 0);
  SetK5UdpBroadcastTarget("127.0.0.1", modules.LocalPort());
  SetK5IpModuleSearchTarget("127.0.0.1", std::to_string(closed));
  SetRec([](TK5InstRec& r) {
    r.LinkKind = kLinkNetwork;
    r.NetAddress.SetRaw("10.1.1.1");
    r.NetPort = 4000;
  });
  TK5Inst& d = Open();
  d.First = false;
  bool finderSeen = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TK5Netw*>(w); f != nullptr && f->isVisible()) {
        finderSeen = true;
        f->BitBtn3->click();
      }
  });
  poll.start();
  K5FindIpModule(d);
  poll.stop();
  SetK5IpModuleSearchTarget(kK5IpModuleFactoryName, kK5IpModuleHttpPort);
  SetK5UdpBroadcastTarget(kK5UdpBroadcastAddress, kK5IpModuleUdpPort);
  EXPECT_TRUE(finderSeen);
  ASSERT_FALSE(boxes->Shown().empty());
  EXPECT_EQ(boxes->Shown()[0].text,
            QStringLiteral("Moduł Z5ER nie został odnaleziony, proszę sprawdzić ustawienia zapory sieciowej. "
                           "Teraz spróbuję wykryć starszą wersję modułu."));
  char buf[16];
  EXPECT_EQ(modules.RecvFrom(buf, sizeof buf, 1000, nullptr, nullptr), 2);  // the search "rd"
  std::string address;
  SetRec([&](TK5InstRec& r) { address = r.NetAddress.Get(); });
  EXPECT_EQ(address, "10.1.1.1");
}

}  // namespace
}  // namespace orv::test
