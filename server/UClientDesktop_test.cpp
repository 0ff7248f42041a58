// The remote desktop commands: against the recording stand-in (no display), and under an X server
// of the test's own (Xvfb 1024×768×24) with an event-logging X client, xdotool for the pointer
// and ImageMagick's import and compare for the screen image.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/USettingsStore.h"
#include "core/USafeConfig.h"
#include "platform/Desktop.h"
#include "platform/Socket.h"
#include "server/UAccounts.h"
#include "server/UClientRemote.h"
#include "server/UClientScreen.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/ClientServerRun.h"
#include "tests/support/EngineRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDisplay.h"

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace orv {
namespace {

using test::ClientPeer;

class RemoteDesktopTest : public test::ClientServerSuite {
 protected:
  void SetUp() override {
    ClientServerSuite::SetUp();
    // The scale of a fresh server: no client has asked for the screen size yet.
    Server()->XCor.store(0);
    Server()->YCor.store(0);
    Server()->RX.store(0);
    Server()->RY.store(0);
  }
  void TearDown() override { SetDesktop(nullptr); }

  std::unique_ptr<ClientPeer> LoggedIn() { return ClientServerSuite::LoggedIn({&TKontoD::KonfAdm}); }
};

std::string Shell(const std::string& cmd) {
  std::string out;
  (void)test::RunCommand(cmd, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// ---- without a display ------------------------------------------------------------------------

TEST_F(RemoteDesktopTest, TheStandInLogsEveryEventWithItsTag) {
  RecordingDesktop desk(1024, 768);
  SetDesktop(&desk);
  auto c = LoggedIn();
  c->SendLine("MOUSE01000050");  // before ROZX and ROZY: the scale is 0
  c->SendLine("ROZX");
  EXPECT_EQ(c->Line(), "1024");
  c->SendLine("ROZY");
  EXPECT_EQ(c->Line(), "768");
  c->SendLine("MOUSE01000050");
  c->SendLine("LCLICK");
  c->SendLine("RCLICK");
  c->SendLine("LDBLCLICK");
  c->SendLine("KEY13");
  c->SendLine("STATUS");
  EXPECT_EQ(c->Line(), "SE");
  using A = PointerAction;
  const struct {
    bool key;
    A action;
    int x, y;
    bool up;
  } want[] = {{false, A::Move, 0, 0, false},       {false, A::Move, 100, 50, false},
              {false, A::LeftDown, 100, 50, false}, {false, A::LeftUp, 100, 50, true},
              {false, A::RightDown, 100, 50, false}, {false, A::RightUp, 100, 50, true},
              {false, A::LeftDown, 100, 50, false}, {false, A::LeftUp, 100, 50, true},
              {false, A::LeftDown, 100, 50, false}, {false, A::LeftUp, 100, 50, true},
              {true, A::Move, 0, 0, false},          {true, A::Move, 0, 0, true}};
  const auto events = desk.Events();
  ASSERT_EQ(events.size(), std::size(want));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].Tag, 0x0A6781F1u);
    EXPECT_EQ(events[i].IsKey, want[i].key);
    EXPECT_EQ(events[i].Up, want[i].up);
    if (want[i].key) {
      EXPECT_EQ(events[i].VirtualKey, 13);
    } else {
      EXPECT_EQ(events[i].Action, want[i].action);
      EXPECT_EQ(events[i].X, want[i].x);
      EXPECT_EQ(events[i].Y, want[i].y);
    }
  }
}

TEST_F(RemoteDesktopTest, BadFieldsEndTheSessionAndLowerCaseIsNoCommand) {
  RecordingDesktop desk;
  SetDesktop(&desk);
  for (const char* bad : {"MOUSE01", "MOUSEab000050", "KEY", "KEYx"}) {
    SCOPED_TRACE(bad);
    auto c = LoggedIn();
    c->SendLine(bad);
    EXPECT_TRUE(c->Closed());
  }
  EXPECT_TRUE(desk.Events().empty()) << "nothing was injected";
  auto c = LoggedIn();
  c->SendLine("screen");
  c->SendLine("STATUS");
  EXPECT_EQ(c->Line(), "SE") << "the lower-case word got no reply";
}

TEST(ScreenJpegTest, EncodesTheCapturedImageAndRefusesAShortOne) {
  RecordingDesktop desk(320, 200);
  ScreenImage img;
  ASSERT_TRUE(desk.Capture(img));
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(EncodeScreenJpeg(img, jpeg));
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  img.Rgb.resize(img.Rgb.size() - 1);
  EXPECT_FALSE(EncodeScreenJpeg(img, jpeg));
  EXPECT_TRUE(jpeg.empty());
}

// ---- under Xvfb -------------------------------------------------------------------------------

class X11DesktopTest : public RemoteDesktopTest {
 protected:
  static void SetUpTestSuite() {
    ClientServerSuite::SetUpTestSuite();
    xvfbServer_ = new test::XvfbDisplay();
  }
  static void TearDownTestSuite() {
    delete xvfbServer_;
    xvfbServer_ = nullptr;
    ClientServerSuite::TearDownTestSuite();
  }
  void SetUp() override {
    RemoteDesktopTest::SetUp();
    ASSERT_FALSE(xvfb_.Name().empty()) << "Xvfb did not start";
    desktop_ = OpenX11Desktop(xvfb_.Name());
    ASSERT_NE(desktop_, nullptr);
    SetDesktop(desktop_.get());
  }
  void TearDown() override {
    SetDesktop(nullptr);
    desktop_.reset();
  }
  std::pair<int, int> Pointer() {
    const std::string out = Shell("DISPLAY=" + xvfb_.Name() + " xdotool getmouselocation");
    int x = -1, y = -1;
    (void)std::sscanf(out.c_str(), "x:%d y:%d", &x, &y);
    return {x, y};
  }

  static inline test::XvfbDisplay* xvfbServer_ = nullptr;
  const test::XvfbDisplay& xvfb_ = *xvfbServer_;
  std::unique_ptr<Desktop> desktop_;
};

TEST_F(X11DesktopTest, ThePointerReachesTheNamedPixels) {
  auto c = LoggedIn();
  c->SendLine("MOUSE01000050");
  c->SendLine("STATUS");
  EXPECT_EQ(c->Line(), "SE");
  EXPECT_EQ(Pointer(), std::make_pair(0, 0)) << "before ROZX and ROZY";
  c->SendLine("ROZX");
  EXPECT_EQ(c->Line(), "1024");
  c->SendLine("ROZY");
  EXPECT_EQ(c->Line(), "768");
  const struct {
    const char* line;
    int x, y;
  } cases[] = {{"MOUSE01000050", 100, 50}, {"MOUSE00000000", 0, 0}, {"MOUSE00010001", 1, 1},
               {"MOUSE05110383", 511, 383}, {"MOUSE10230767", 1023, 767}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    c->SendLine(k.line);
    c->SendLine("STATUS");
    EXPECT_EQ(c->Line(), "SE");
    EXPECT_EQ(Pointer(), std::make_pair(k.x, k.y));
  }
}

// An X client of the test's own that logs the button and key events reaching the root window.
class EventLog {
 public:
  explicit EventLog(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    if (dpy_ == nullptr) return;
    XSelectInput(dpy_, DefaultRootWindow(dpy_),
                 ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask);
    XSync(dpy_, 0);  // selected before the test injects anything
  }
  ~EventLog() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool Ok() const { return dpy_ != nullptr; }
  // The next n events as "press 1", "release 3", "key Return", "keyup Return".
  std::vector<std::string> Take(std::size_t n) {
    std::vector<std::string> out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < n && std::chrono::steady_clock::now() < end) {
      if (XPending(dpy_) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == ButtonPress || e.type == ButtonRelease) {
        out.push_back(std::string(e.type == ButtonPress ? "press " : "release ") +
                      std::to_string(e.xbutton.button));
      } else if (e.type == KeyPress || e.type == KeyRelease) {
        const KeySym sym = XLookupKeysym(&e.xkey, 0);
        const char* name = XKeysymToString(sym);
        out.push_back(std::string(e.type == KeyPress ? "key " : "keyup ") + (name ? name : "?"));
      }
    }
    return out;
  }

 private:
  Display* dpy_;
};

TEST_F(X11DesktopTest, ClicksAndKeysArriveAsButtonAndKeyEvents) {
  EventLog log(xvfb_.Name());
  ASSERT_TRUE(log.Ok());
  auto c = LoggedIn();
  c->SendLine("LCLICK");
  c->SendLine("RCLICK");
  c->SendLine("LDBLCLICK");
  c->SendLine("KEY13");
  c->SendLine("KEY65");
  EXPECT_EQ(log.Take(12), (std::vector<std::string>{
                              "press 1", "release 1", "press 3", "release 3", "press 1",
                              "release 1", "press 1", "release 1", "key Return", "keyup Return",
                              "key a", "keyup a"}));
  // The session has left the desktop before the test takes it away.
  c->SendLine("STATUS");
  EXPECT_EQ(c->Line(), "SE");
}

TEST_F(X11DesktopTest, TheScreenImageMatchesTheRootWindow) {
  // Something to see: coloured bands drawn on the root window.
  Display* d = XOpenDisplay(xvfb_.Name().c_str());
  ASSERT_NE(d, nullptr);
  const Window root = DefaultRootWindow(d);
  GC gc = XCreateGC(d, root, 0, nullptr);
  for (int i = 0; i < 16; ++i) {
    XSetForeground(d, gc, static_cast<unsigned long>((i * 16) << 16 | (255 - i * 16) << 8 | (i * 8)));
    XFillRectangle(d, root, gc, i * 64, 0, 64, 768);
  }
  XSetForeground(d, gc, 0xFFFFFF);
  XFillRectangle(d, root, gc, 200, 300, 600, 100);
  XSync(d, 0);
  XFreeGC(d, gc);

  test::TempDir dir;
  auto c = LoggedIn();
  for (const char* word : {"SCREEN", "RRSCR"}) {
    SCOPED_TRACE(word);
    c->SendLine(word);
    const std::string jpeg = c->Block();
    ASSERT_GT(jpeg.size(), 100u);
    const std::string file = dir / (std::string(word) + ".jpg");
    test::WriteText(file, jpeg);
    EXPECT_EQ(Shell("identify -format %m:%wx%h " + file), "JPEG:1024x768");
    const std::string ref = dir / "root.png";
    ASSERT_EQ(test::RunCommand("import -display " + xvfb_.Name() + " -window root " + ref), 0);
    const std::string psnr = Shell("compare -metric PSNR " + file + " " + ref + " null: 2>&1");
    EXPECT_GE(std::atof(psnr.c_str()), 30.0) << psnr;
  }
  XCloseDisplay(d);
}

}  // namespace
}  // namespace orv
