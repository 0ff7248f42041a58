/*
 * Drives the launcher window with simulated clicks and keys over generated cards and checks its
 * texts, its requests to the desktop and how it closes. The window reaches the desktop through
 * TKartaActions, and a recording version takes that place, so nothing is really started or opened.
 * Showing the form is what runs the card check, so the tests show it before they click. The loop
 * test goes through RunKarta, and another test runs the built program as its own process on a
 * virtual X display. The last one hands form builders to the text-fit check.
 */
#include "cardlaunch/ui/UKarta.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/XvfbDisplay.h"
#include "ui/testing/Screenshots.h"
#include "ui/testing/TextFit.h"

namespace orv {
namespace {

using test::TempDir;

// Notes the window's requests instead of carrying them out, and reports each client start as
// successful. TKarta keeps a reference to its actions, so an object of this class must outlive the
// form; the tests declare it first for that reason.
class RecordedActions final : public TKartaActions {
 public:
  void Beep() override { ++beeps; }
  bool StartClient(const TCardLauncherConfig& c) override {
    started.push_back(c.Program);
    return true;
  }
  void OpenWebAddress(const std::string& a) override { opened.push_back(a); }
  int beeps = 0;
  std::vector<std::string> started;
  std::vector<std::string> opened;
};

std::string MakeCard(const TempDir& d, const std::string& kind) {
  const std::string folder = d / (kind + "/");
  EXPECT_EQ(test::RunPythonFile(test::SourceDir() + "cardlaunch/testdata/make_card.py", {folder, kind}), 0);
  return folder;
}

TEST(Karta, StatusOfEachCardAndWhatTheStartButtonDoes) {
  struct Case {
    const char* kind;
    const char* status;
    bool starts;
  };
  const Case cases[] = {
      {"none", "Status : Brak dostępu do karty", false},
      {"short", "Status : Błąd odczytu karty.", false},
      {"foreign", "Status : Nie rozpoznano formatu.", false},
      {"nodata", "Status : Brak dostępu do danych.", true},
      {"empty", "Status : Karta pusta, brak rejestracji.", false},
      {"recordings", "Status : Karta zawiera rejestrację.", true},
  };
  TempDir d;
  TCardLauncherConfig config;
  config.Program = "/opt/QD/Parvo32/Parvo32";
  config.WebAddress = "https://www.example.com/k5at";
  for (const Case& c : cases) {
    RecordedActions actions;
    TKarta form(config, MakeCard(d, c.kind), actions);
    // The constructor sets just the start text; the card is looked at in showEvent.
    EXPECT_EQ(form.StaticText2->text(), "Status karty :");
    form.show();
    // show() delivers the show event before it returns, so the status is there without an event
    // loop.
    EXPECT_EQ(form.StaticText2->text(), QString::fromUtf8(c.status)) << c.kind;
    SaveScreenshot(&form, "TKarta", c.kind);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // A click gives either one beep or one start: "empty" ends with 1 beep and no start, "nodata"
    // with 0 beeps and one start.
    EXPECT_EQ(actions.beeps, c.starts ? 0 : 1) << c.kind;
    EXPECT_EQ(actions.started, c.starts ? std::vector<std::string>{config.Program} : std::vector<std::string>{})
        << c.kind;
    EXPECT_EQ(form.isVisible(), !c.starts) << c.kind;  // a start closes the launcher
  }
}

TEST(Karta, WindowTextsLinkAndClose) {
  TempDir d;
  RecordedActions actions;
  TCardLauncherConfig config;
  config.WebAddress = "https://www.example.com/k5at";
  TKarta form(config, MakeCard(d, "recordings"), actions);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Karta pamięci");
  EXPECT_EQ(form.StaticText1->text(),
            "Karta pamięci zawiera rejestrację rejestratora K5_AT.\n"
            "Do odczytu danych proszę stosować tylko program \"Parvo32\" firmy Quelda.");
  EXPECT_EQ(form.Button1->text(), "Uruchom odczyt rejestracji");
  EXPECT_EQ(form.Button2->text(), "Zamknij");
  EXPECT_EQ(form.Label2->text(), "https://www.example.com/k5at");
  EXPECT_EQ(form.Label2->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(form.Label2->font().underline());
  // mouseClick presses and releases at the middle of the label by default, and the label emits
  // clicked on a left release inside its own area.
  QTest::mouseClick(form.Label2, Qt::LeftButton);
  // The window passes the address on unchanged; the test for a web address belongs to the
  // desktop's actions, which are not used here.
  EXPECT_EQ(actions.opened, std::vector<std::string>{"https://www.example.com/k5at"});
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  // This card would allow a start, so the empty list shows that "Zamknij" closes without asking
  // for one.
  EXPECT_TRUE(actions.started.empty());
  EXPECT_EQ(actions.beeps, 0);
}

// The program's loop ends with its window, however the window closes; a loop that outlived it would
// keep the launcher running in the card's folder.
TEST(Karta, ProgramLoopEndsWhenTheWindowCloses) {
  struct Case {
    const char* how;
    std::function<void(TKarta&)> close;
  };
  // The four ways reach the dialog's end by different paths: two buttons, a direct close() and the
  // Escape key, which QDialog turns into reject().
  const Case cases[] = {
      {"Zamknij", [](TKarta& f) { QTest::mouseClick(f.Button2, Qt::LeftButton); }},
      {"client started", [](TKarta& f) { QTest::mouseClick(f.Button1, Qt::LeftButton); }},
      {"window manager", [](TKarta& f) { f.close(); }},
      {"Escape", [](TKarta& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
  };
  TempDir d;
  const std::string card = MakeCard(d, "recordings");
  for (const Case& c : cases) {
    RecordedActions actions;
    TKarta form(TCardLauncherConfig{}, card, actions);
    // The zero timer fires once the event loop runs, so the window is closed from inside RunKarta,
    // after it was shown.
    QTimer::singleShot(0, &form, [&] { c.close(form); });
    // Only so that a loop that never ends fails this test instead of hanging the program.
    QTimer guard;
    guard.setSingleShot(true);
    // Ending the loop with 99 makes RunKarta return 99, which fails the comparison with 0 below.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    EXPECT_EQ(RunKarta(form), 0) << c.how;
    EXPECT_FALSE(form.isVisible()) << c.how;
    EXPECT_EQ(actions.started.size(), std::string(c.how) == "client started" ? 1u : 0u) << c.how;
  }
}

// The program itself on an X display, started from the card as a person starts it: "Zamknij" ends
// the process, so nothing stays behind in the card's folder.
TEST(Karta, ProgramEndsWhenZamknijIsPressedOnADisplay) {
  test::XvfbDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  TempDir card;
  const std::string program = card / "Mebrin";
  // The program takes the folder of its own executable as the card root, read from /proc/self/exe.
  // A symbolic link would lead back to the build folder, hence a real copy.
  std::filesystem::copy_file(std::string(ORV_BINARY_DIR) + "/apps/Mebrin", program);
  // With the xcb platform Qt opens a true X window, which xdotool can find and click.
  const pid_t pid = test::SpawnProgram(program, {"DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb"});
  ASSERT_GT(pid, 0);
  const std::string x = "DISPLAY=" + display.Name() + " xdotool ";
  std::string window;
  for (int i = 0; i < 3000 && window.empty(); ++i) {
    // The searched name stops before the first Polish letter of the title. While no window is up
    // the output is empty and the loop tries again; otherwise the first line is kept as the window
    // id.
    test::RunCommand(x + "search --onlyvisible --name 'Karta pami' 2>/dev/null | head -1", &window);
    window = window.substr(0, window.find('\n'));
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The click needs a window id. Its point follows from the 420 by 170 design size: 420 less the
  // margin of 12 and half the button's 80 gives 368, and 170 less 13 and half of 25 gives 144
  // after rounding down.
  ASSERT_FALSE(window.empty()) << "no launcher window";
  // The middle of "Zamknij" (its place in the window).
  EXPECT_EQ(test::RunCommand(x + "mousemove --window " + window + " 368 144 click 1"), 0);
  // A result of -1 is taken as a program still running after 30 seconds. It is then killed and
  // waited for again, so that it does not outlive the display and the card folder.
  int status = test::WaitChild(pid, 30000);
  if (status == -1) {
    ::kill(pid, SIGKILL);
    status = test::WaitChild(pid, 30000);
    ADD_FAILURE() << "the launcher went on after its window closed";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The window shows each text whole at the desktop's font and at a font 25 % larger, with the
// longest status a card gives.
TEST(Karta, TextsFitAtTheDesktopFontAndOneQuarterLarger) {
  TempDir d;
  const std::string empty = MakeCard(d, "empty");
  // Returns a builder, so a fresh form can be made on each call. The folder is copied into it
  // because the builder is called after open has returned.
  auto open = [](std::string folder) {
    return [folder] {
      struct Keep {
        RecordedActions actions;
      };
      // The form refers to these actions, so they live in a shared object handed over together
      // with it; a plain local would be gone when the builder returns.
      auto keep = std::make_shared<Keep>();
      TCardLauncherConfig config;
      config.Program = "/opt/QD/Parvo32/Parvo32";
      config.WebAddress = "https://www.example.com/k5at";
      return Shown(std::make_unique<TKarta>(config, folder, keep->actions), keep);
    };
  };
  const FormCase cases[] = {
      {"TKarta", "no-card", open(d / "missing/")},
      {"TKarta", "empty-card", open(empty)},
  };
  // Each misfit reported becomes a failure of its own; an empty result passes.
  for (const FormFit& f : FormsFit(cases)) ADD_FAILURE() << f.Describe().toStdString();
}

}  // namespace
}  // namespace orv
