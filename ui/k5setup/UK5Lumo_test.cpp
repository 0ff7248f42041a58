// The Lumo configuration client and dialog: against a scripted Lumo on loopback (its answers
// chosen per command, the commands it got counted), against a stopped instance (the connect
// gate), against one that takes the connection and never answers (the window's thread goes on,
// Esc ends the wait), and against the real Lumo engine in this process (the record read and
// written).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <pty.h>
#include <unistd.h>

#include "core/Ansi.h"
#include "lumo/ULumoEngine.h"
#include "lumo/ULumoRing.h"
#include "platform/Socket.h"
#include "tests/support/LumoKit.h"
#include "tests/support/QtTestKit.h"
#include "ui/ULumoNetPol.h"
#include "ui/common/KeyState.h"
#include "ui/k5setup/UK5Lumo.h"
#include "ui/testing/ScriptedMessageBox.h"
#include "ui/testing/Screenshots.h"

namespace orv::test {
namespace {

// A Lumo that answers each command with what the test says, and counts what it got.
class ScriptedLumo {
 public:
  explicit ScriptedLumo(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {
    EXPECT_EQ(listener_.Listen("127.0.0.1", 0), 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedLumo() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return listener_.LocalPort(); }
  int Count(const std::string& cmd) {
    std::lock_guard l(lock_);
    int n = 0;
    for (const auto& c : commands_) n += c == cmd;
    return n;
  }
  int Total() {
    std::lock_guard l(lock_);
    return static_cast<int>(commands_.size());
  }

 private:
  void Run() {
    while (!stop_) {
      TcpSocket s = listener_.Accept(20);
      if (!s.Valid()) continue;
      std::string buf;
      char chunk[1024];
      while (!stop_) {
        const ssize_t n = s.Recv(chunk, sizeof chunk, 20);
        if (n == -ETIMEDOUT) continue;
        if (n <= 0) break;
        buf.append(chunk, static_cast<std::size_t>(n));
        for (;;) {
          const std::size_t e = buf.find("\r\n");
          if (e == std::string::npos) break;
          const std::string cmd = buf.substr(0, e);
          std::size_t used = e + 2;
          if (cmd == "~~LUMOWR") {  // the length and the record follow
            const std::size_t e2 = buf.find("\r\n", used);
            if (e2 == std::string::npos) break;
            const std::size_t len = std::stoul(buf.substr(used, e2 - used));
            if (buf.size() < e2 + 2 + len) break;
            used = e2 + 2 + len;
          }
          buf.erase(0, used);
          {
            std::lock_guard l(lock_);
            commands_.push_back(cmd);
          }
          const std::string reply = answer_(cmd);
          (void)s.SendText(reply, 1000);
        }
      }
    }
  }
  std::function<std::string(const std::string&)> answer_;
  TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

class LumoClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LumoNetPolInit();
    ResetKeyStates();
  }
  void TearDown() override {
    LumoNetPolDone();
    ResetKeyStates();
  }
};

TEST_F(LumoClientTest, AWrongAnswerIsTriedFiveTimes) {
  ScriptedLumo lumo([](const std::string& cmd) {
    if (cmd == "~~LUMOWR") return std::string("ERROR\r\n");
    if (cmd == "~~LUMOCSC") return std::string("\r\n");
    if (cmd == "DATACNT") return std::string("1234\r\n");
    return std::string("OK\r\n");
  });
  LumoSetTarget("127.0.0.1", lumo.Port());
  TLumoCnf c{};
  EXPECT_FALSE(LumoWriteConfig(reinterpret_cast<const std::uint8_t*>(&c), sizeof c));
  EXPECT_EQ(lumo.Count("~~LUMOWR"), 5);
  // A status of CR LF alone is a read: empty text, status 0.
  EXPECT_EQ(LumoTestStatus(0), "");
  EXPECT_EQ(LumoReadStatus(), 0);
  EXPECT_EQ(lumo.Count("~~LUMOCSC"), 1);
  EXPECT_EQ(LumoDataCount(), 1234);
  EXPECT_TRUE(LumoTestStart(3));
  EXPECT_EQ(lumo.Count("~~LUMOTFC"), 1);
}

TEST_F(LumoClientTest, AStoppedInstanceGetsFiveFiveAndOneAttemptsThenNone) {
  std::uint16_t port;
  {
    TcpListener gone;
    ASSERT_EQ(gone.Listen("127.0.0.1", 0), 0);
    port = gone.LocalPort();
  }
  LumoSetTarget("127.0.0.1", port);
  std::vector<std::uint32_t> made;
  for (int op = 0; op < 4; ++op) {
    const std::uint32_t before = LumoConnectAttempts();
    EXPECT_EQ(LumoDataCount(), 0);
    made.push_back(LumoConnectAttempts() - before);
  }
  EXPECT_EQ(made, (std::vector<std::uint32_t>{5, 5, 1, 0}));
  EXPECT_EQ(LumoReadStatus(), -1);
  // Opening the dialog again lets it try once more.
  LumoSetTarget("127.0.0.1", port);
  const std::uint32_t before = LumoConnectAttempts();
  EXPECT_EQ(LumoTestStatus(1), "");
  EXPECT_EQ(LumoConnectAttempts() - before, 5u);
}

class LumoDialogTest : public LumoClientTest {
 protected:
  void SetUp() override {
    LumoClientTest::SetUp();
    boxes = std::make_unique<ScriptedMessageBox>();
  }
  void TearDown() override {
    conf.reset();
    boxes.reset();
    LumoClientTest::TearDown();
  }
  // The dialog shown on the instance at port; its record read (on the worker) still waits.
  TLumoConf& ShowWaiting(std::uint16_t port) {
    LumoSetTarget("127.0.0.1", port);
    conf = std::make_unique<TLumoConf>(nullptr);
    conf->Timer2->stop();
    conf->show();
    return *conf;
  }
  // The same, the read done.
  TLumoConf& Show(std::uint16_t port) {
    TLumoConf& d = ShowWaiting(port);
    Settle(d);
    return d;
  }
  // Runs the window's events until the dialog's exchanges are done (the worker answers).
  static void Settle(TLumoConf& d) { ASSERT_TRUE(Spun([&] { return !d.Busy(); })); }
  // Runs the window's events until cond holds (false after a minute).
  static bool Spun(const std::function<bool()>& cond) {
    return WaitUntil(
        [&] {
          SpinEvents(1);
          return cond();
        },
        60000);
  }
  std::vector<QString> Texts() {
    std::vector<QString> out;
    for (const ShownBox& b : boxes->Shown()) out.push_back(b.text);
    return out;
  }
  std::unique_ptr<ScriptedMessageBox> boxes;
  std::unique_ptr<TLumoConf> conf;
};

TEST_F(LumoDialogTest, TheRealLumoRecordIsReadEditedAndWritten) {
  TempDir dir;
  TLumoCnf start;
  LumoCnfDefaults(start, dir.path());
  start.Source = kSourceTcpServer;
  start.Port = 0;
  start.CnfTcpClient.Host.Set("centrala.lan");
  start.CnfTcpClient.Port = 2300;
  start.CnfTcpClient.Pass.Set("tajne");
  ASSERT_TRUE(SaveLumoCnf(dir.path() + "Lumo1.K5P", start));
  TLumoRing ring;
  TLumoEngineOptions o;
  o.programDir = dir.path();
  o.startupDir = dir.path();
  o.timings = FastTimings();
  o.changeFolder = false;
  TLumoEngine engine(ring, o);
  ASSERT_EQ(engine.Start(), 0);
  ASSERT_TRUE(WaitUntil([&] { return engine.ListenPort() != 0; }));

  TLumoConf& d = Show(engine.ListenPort());
  EXPECT_TRUE(boxes->Shown().empty());
  EXPECT_EQ(d.Edit3->text(), QStringLiteral("centrala.lan"));
  EXPECT_EQ(d.Edit4->text(), QStringLiteral("2300"));
  EXPECT_EQ(d.Edit18->text(), QString());  // the service sends passwords blank
  EXPECT_EQ(d.PageControl1->currentIndex(), 2);
  d.Timer2Timer();
  Settle(d);
  EXPECT_EQ(d.StaticText1->text(), QStringLiteral("W buforze oczekuje danych: 0"));
  d.PageControl1->setCurrentIndex(1);
  SaveScreenshot(&d, "TLumoConf", "tcp-client");
  d.Edit3->setMaxLength(100);
  d.Edit3->setText(QString(70, QLatin1Char('h')));
  d.Edit4->setText(QStringLiteral("70000"));  // does not fit: the old port stays
  d.PageControl1->setCurrentIndex(0);
  d.BitBtn1Click();
  Settle(d);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Wartość spoza zakresu od 0 do 65535.")});

  TLumoCnf back{};
  ASSERT_TRUE(LumoReadConfig(reinterpret_cast<std::uint8_t*>(&back), sizeof back));
  EXPECT_EQ(back.CnfTcpClient.Host.Get(), std::string(64, 'h'));
  EXPECT_EQ(back.CnfTcpClient.Port, 2300);
  EXPECT_EQ(back.Source, 0);
  TLumoCnf stored;
  ASSERT_TRUE(LoadLumoCnf(dir.path() + "Lumo1.K5P", dir.path(), stored));
  EXPECT_EQ(stored.CnfTcpClient.Pass.Get(), "tajne");  // a blank password keeps the stored one
}

TEST_F(LumoDialogTest, ASerialTestOnAPseudoTerminalOpensThePort) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  TempDir dir;
  WriteText(dir.path() + "ports.map", std::string("3=") + name + "\n");
  TLumoCnf start;
  LumoCnfDefaults(start, dir.path());
  start.Source = kSourceTcpServer;
  start.Port = 0;
  ASSERT_TRUE(SaveLumoCnf(dir.path() + "Lumo1.K5P", start));
  TLumoRing ring;
  TLumoEngineOptions o;
  o.programDir = dir.path();
  o.startupDir = dir.path();
  o.timings = FastTimings();
  o.changeFolder = false;
  auto engine = std::make_unique<TLumoEngine>(ring, o);
  ASSERT_EQ(engine->Start(), 0);
  ASSERT_TRUE(WaitUntil([&] { return engine->ListenPort() != 0; }));
  TLumoConf& d = Show(engine->ListenPort());
  d.PageControl1->setCurrentIndex(0);
  d.ComboBox1->setCurrentIndex(2);  // COM3
  d.TestClick(0);
  Settle(d);
  ASSERT_TRUE(d.Timer1->isActive());
  // The service opens the port in its own time: tick until it reports (the count kept low).
  EXPECT_TRUE(WaitUntil([&] {
    d.Timer1Tag = 0;
    d.Timer1Timer();
    Settle(d);
    return !d.Timer1->isActive();
  }));
  ASSERT_FALSE(boxes->Shown().empty());
  EXPECT_EQ(boxes->Shown().back().text, QStringLiteral("Port został otwarty prawidłowo."));
  EXPECT_EQ(boxes->Shown().back().caption, QStringLiteral("Informacja"));
  d.close();
  conf.reset();
  engine.reset();
  ::close(master);
  ::close(slave);
}

TEST_F(LumoDialogTest, FtpTestAsksForTheIntervalAndNoNeitherWritesNorTests) {
  ScriptedLumo lumo([](const std::string&) { return std::string("OK\r\n"); });
  TLumoConf& d = Show(lumo.Port());
  const int opening = lumo.Total();
  d.PageControl1->setCurrentIndex(3);
  d.Edit21->setText(QStringLiteral("5"));
  boxes->Answer(kIdNo);
  d.TestClick(3);
  ASSERT_FALSE(boxes->Shown().empty());
  EXPECT_EQ(boxes->Shown().back().text,
            QStringLiteral("Na czas sprawdzania interwał musi być ustawiony na czas 1 sekunda. Czy ustawić "
                           "teraz taki interwał ?"));
  EXPECT_EQ(boxes->Shown().back().caption, QStringLiteral("Ostrzeżenie"));
  EXPECT_EQ(lumo.Total(), opening);
  EXPECT_FALSE(d.Timer1->isActive());
}

TEST_F(LumoDialogTest, EscEndsTheTestWaitWithoutAnAnswer) {
  std::atomic<bool> answered{false};
  ScriptedLumo lumo([&](const std::string& cmd) {
    if (cmd == "~~LUMORD") return std::string("ERROR\r\n");
    if (cmd == "~~LUMOCTC") return answered ? ToAnsi("Połączono z centralą.\r\n") : std::string("\r\n");
    return std::string("OK\r\n");
  });
  TLumoConf& d = Show(lumo.Port());
  ASSERT_EQ(Texts(), std::vector<QString>{QStringLiteral("Błąd połączenia sieciowego.")});
  d.PageControl1->setCurrentIndex(1);
  d.TestClick(1);
  Settle(d);
  EXPECT_EQ(lumo.Count("~~LUMOWR"), 1);
  EXPECT_EQ(lumo.Count("~~LUMOTTC"), 1);
  EXPECT_TRUE(d.Timer1->isActive());
  EXPECT_FALSE(d.isEnabled());
  d.Timer1Timer();
  Settle(d);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Ustawienia wirtualnego rejestratora,  Czekaj 119 s, Esc - przerwij "));
  EXPECT_TRUE(d.Timer1->isActive());
  KeyStatePress(Qt::Key_Escape);
  d.Timer1Timer();
  KeyStateRelease(Qt::Key_Escape);
  Settle(d);
  EXPECT_FALSE(d.Timer1->isActive());
  EXPECT_TRUE(d.isEnabled());
  EXPECT_EQ(Texts().back(), QStringLiteral("Brak odpowiedzi serwera LUMO."));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Ustawienia wirtualnego rejestratora"));
  // A status in the tick ends the wait with the service's text.
  d.TestClick(1);
  Settle(d);
  answered = true;
  d.Timer1Timer();
  Settle(d);
  EXPECT_EQ(Texts().back(), QStringLiteral("Połączono z centralą."));
  EXPECT_FALSE(d.Timer1->isActive());
}

TEST_F(LumoDialogTest, AnUnreachableHostShowsTheErrorOnceAndTheCountStaysZero) {
  std::uint16_t port;
  {
    TcpListener gone;
    ASSERT_EQ(gone.Listen("127.0.0.1", 0), 0);
    port = gone.LocalPort();
  }
  TLumoConf& d = Show(port);
  for (int i = 0; i < 3; ++i) {
    d.Timer2Timer();
    Settle(d);
  }
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Błąd połączenia sieciowego.")});
  EXPECT_EQ(d.StaticText1->text(), QStringLiteral("W buforze oczekuje danych: 0"));
  EXPECT_EQ(LumoConnectAttempts(), 11u);
  SaveScreenshot(&d, "TLumoConf", "unreachable");
}

TEST_F(LumoDialogTest, TheWindowsThreadGoesOnWhileTheDialogWaitsAndEscEndsTheWait) {
  // A host that takes the connection (into the listener's backlog) and never answers.
  TcpListener silent;
  ASSERT_EQ(silent.Listen("127.0.0.1", 0), 0);
  int beats = 0;
  QTimer beat;  // as the window's thread's own timers (call registration) tick
  beat.setInterval(5);
  QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
  beat.start();

  TLumoConf& d = ShowWaiting(silent.LocalPort());
  ASSERT_TRUE(d.Waiting());
  EXPECT_FALSE(d.isEnabled());
  ASSERT_TRUE(Spun([&] { return beats >= 20; }));
  EXPECT_TRUE(d.Waiting()) << "the read still waits for its answer";
  SaveScreenshot(&d, "TLumoConf", "waiting");
  // Esc, held as a person holds it, gives the read up as failed.
  QTest::keyPress(&d, Qt::Key_Escape);
  ASSERT_TRUE(Spun([&] { return !d.Waiting(); }));
  QTest::keyRelease(&d, Qt::Key_Escape);
  EXPECT_TRUE(d.isEnabled());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Błąd połączenia sieciowego.")});
  beat.stop();
}

TEST_F(LumoDialogTest, TheTestCountdownRunsOnWhileItsStatusQuestionWaits) {
  // The test starts, but its status is never answered.
  ScriptedLumo lumo([](const std::string& cmd) {
    if (cmd == "~~LUMORD") return std::string("ERROR\r\n");
    if (cmd == "~~LUMOCTC") return std::string();
    return std::string("OK\r\n");
  });
  TLumoConf& d = Show(lumo.Port());
  boxes->Clear();
  d.PageControl1->setCurrentIndex(1);
  d.TestClick(1);
  Settle(d);
  ASSERT_TRUE(d.Timer1->isActive());
  d.Timer1Timer();  // the question goes out
  ASSERT_TRUE(Spun([&] { return lumo.Count("~~LUMOCTC") == 1; }));
  d.Timer1Timer();
  d.Timer1Timer();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Ustawienia wirtualnego rejestratora,  Czekaj 117 s, Esc - przerwij "));
  EXPECT_TRUE(d.Busy());
  EXPECT_EQ(lumo.Count("~~LUMOCTC"), 1) << "one question at a time";
  // Esc at a tick ends the wait there, without the answer.
  KeyStatePress(Qt::Key_Escape);
  d.Timer1Timer();
  KeyStateRelease(Qt::Key_Escape);
  EXPECT_FALSE(d.Timer1->isActive());
  EXPECT_FALSE(d.Busy());
  EXPECT_TRUE(d.isEnabled());
  EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Brak odpowiedzi serwera LUMO.")});
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Ustawienia wirtualnego rejestratora"));
}

}  // namespace
}  // namespace orv::test
