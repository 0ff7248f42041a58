/*
 * Exercises SerialPort over pseudo-terminals: the port opens the slave side by its path while the
 * test plays the far end on the master descriptor. The first tests cover line settings, speeds,
 * binary transfer, time-outs, hang-up and modem lines. The ExclusiveSerialPort fixture then moves
 * the lock folder, which is state shared by the whole process, into a temporary one and checks the
 * lock file and the kernel's marks from Open to Close. The last test needs no device and looks
 * only at how port numbers become device paths.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SerialLink.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// The port opens the slave by its path, the test talks on the master.
struct Pty : test::PseudoTerminal {
  // Collects bytes from the master until at least want have come, or until a read fails or brings
  // nothing for a second, so a short result means missing data. The port gets a duplicate because
  // it owns and closes what it adopts; master itself stays open for the test.
  std::vector<unsigned char> ReadMaster(std::size_t want) {
    std::vector<unsigned char> out;
    SerialPort m;
    if (m.Adopt(::dup(master)) < 0) return out;
    unsigned char buf[4096];
    while (out.size() < want) {
      const long n = m.Read(buf, sizeof buf, 1000);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
};

TEST(SerialPort, OpensAtTheLinkSpeedsAndFraming) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  // size, parity and stop2 are the flags expected from the settings beside them: 7E2 must give CS7
  // with PARENB and CSTOPB both set.
  struct Case {
    const char* name;
    SerialSettings s;
    tcflag_t size;
    bool parity, stop2;
  } const cases[] = {
      {"K6 921600 8N1", {921600, 8, SerialParity::None, 1, false}, CS8, false, false},
      {"K5 57600 8N1", {57600, 8, SerialParity::None, 1, false}, CS8, false, false},
      {"7E2", {9600, 7, SerialParity::Even, 2, false}, CS7, true, true},
      {"8O1", {115200, 8, SerialParity::Odd, 1, false}, CS8, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SerialPort port;
    ASSERT_EQ(port.Open(pty.path, c.s), 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(port.Fd(), &t), 0);
    speed_t want;
    // Any speed not named here falls through to B115200, so a new case at another speed needs its
    // own branch.
    want = c.s.baud == 921600 ? B921600 : c.s.baud == 57600 ? B57600 : c.s.baud == 9600 ? B9600 : B115200;
    EXPECT_EQ(::cfgetospeed(&t), want);
    EXPECT_EQ(::cfgetispeed(&t), want);
    // The stop bit flag is expected on the live device as well as on the built termios below.
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop2);
    // A pseudo-terminal forces 8N1, so the framing itself is checked on the built termios.
    termios b{};
    ASSERT_EQ(BuildSerialTermios(c.s, b), 0);
    EXPECT_EQ(b.c_cflag & CSIZE, c.size);
    EXPECT_EQ((b.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((b.c_cflag & CSTOPB) != 0, c.stop2);
    EXPECT_EQ((b.c_cflag & CRTSCTS) != 0, false);
    EXPECT_EQ(b.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw: bytes pass untouched
  }
}

TEST(SerialPort, RefusesWhatItCannotOpen) {
  SerialPort port;
  EXPECT_LT(port.Open("/nonexistent/tty", {}), 0);
  EXPECT_FALSE(port.IsOpen());
  Pty pty;
  // Bad settings on a device that does exist: the refusal must come from the settings, and the
  // port must end up closed rather than half open.
  SerialSettings none;
  none.baud = 0;
  EXPECT_EQ(port.Open(pty.path, none), -EINVAL);
  EXPECT_FALSE(port.IsOpen());
  SerialSettings bits;
  bits.dataBits = 9;
  EXPECT_EQ(port.Open(pty.path, bits), -EINVAL);
  unsigned char b;
  // After the failed opens there is no descriptor, so both calls must report that instead of a
  // time-out.
  EXPECT_EQ(port.Read(&b, 1, 0), -EBADF);
  EXPECT_EQ(port.Write(&b, 1, 0), -EBADF);
  EXPECT_TRUE(SerialSpeedSupported(921600));
  EXPECT_FALSE(SerialSpeedSupported(921601));
}

TEST(SerialPort, RunsAtSpeedsTermiosHasNoCodeFor) {
  Pty pty;
  SerialPort port;
  // The same object is opened again in each pass without a Close. Open therefore has to give up
  // the port's own earlier hold, or the second pass would get -EBUSY. 9600, which has a termios
  // code, sits among the others to show that both ways of setting a speed read back alike.
  for (const std::uint32_t baud : {12345u, 64000u, 9600u, 250000u}) {
    SerialSettings s;
    s.baud = baud;
    ASSERT_EQ(port.Open(pty.path, s), 0) << baud;
    std::uint32_t got = 0;
    ASSERT_EQ(SerialSpeedOf(port.Fd(), got), 0);
    EXPECT_EQ(got, baud);
  }
}

TEST(SerialPort, MovesBinaryBytesBothWays) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.path, {}), 0);
  // Every byte value, including the ones a cooked tty would eat (CR, ^C, ^S, 0xFF).
  std::vector<unsigned char> all(256 * 8);
  // 7 shares no factor with 256, so each run of 256 bytes holds every value once, in a scrambled
  // order; the 2048 bytes hold each value eight times.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(port.Write(all.data(), all.size(), 1000), static_cast<long>(all.size()));
  EXPECT_EQ(pty.ReadMaster(all.size()), all);

  ASSERT_EQ(::write(pty.master, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  std::vector<unsigned char> got;
  unsigned char buf[512];
  // One read may return any part of the data, so the pieces are joined until the full length is
  // there.
  while (got.size() < all.size()) {
    const long n = port.Read(buf, sizeof buf, 1000);
    ASSERT_GT(n, 0);
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, all);
}

TEST(SerialPort, ReadWaitsAtMostItsTimeOut) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.path, {}), 0);
  unsigned char b[4];
  EXPECT_EQ(port.Read(b, sizeof b, 0), 0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(port.Read(b, sizeof b, 60), 0);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0).count();
  // The lower bound sits 10 ms under the requested 60 to allow for timer rounding, the upper one
  // is wide enough for a busy machine.
  EXPECT_GE(ms, 50);
  EXPECT_LT(ms, 1000);
  EXPECT_EQ(port.BytesWaiting(), 0);
  ASSERT_EQ(::write(pty.master, "abc", 3), 3);
  // Three bytes were written and one is taken here, so two must be left for BytesWaiting, and
  // Flush must then bring that to 0.
  ASSERT_EQ(port.Read(b, 1, 1000), 1);  // wait for arrival, then the rest is counted
  EXPECT_EQ(port.BytesWaiting(), 2);
  ASSERT_EQ(port.Flush(), 0);
  EXPECT_EQ(port.BytesWaiting(), 0);
}

TEST(SerialPort, HangUpOfTheOtherSideIsAnError) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.path, {}), 0);
  ::close(pty.master);
  // The descriptor number is void after the close; -1 keeps it from being used again.
  pty.master = -1;
  unsigned char b[4];
  EXPECT_EQ(port.Read(b, sizeof b, 100), -EPIPE);
  EXPECT_LT(port.Write("x", 1, 100), 0);
}

TEST(SerialPort, ModemLinesOnADeviceWithoutThemIsAnErrorNotACrash) {
  Pty pty;
  SerialPort port;
  ASSERT_EQ(port.Open(pty.path, {}), 0);
  // Preset to a value no port gives, so the check below proves that a failing call clears the
  // result.
  std::uint32_t lines = 0xFFFF;
  const int r = port.ModemLines(lines);
  // A pseudo-terminal has no modem lines; a real port fills them.
  if (r < 0) {
    EXPECT_EQ(lines, 0u);
  }
  port.Close();
  EXPECT_EQ(port.ModemLines(lines), -EBADF);
}

// Two openers of one pseudo-terminal, the lock files in a folder of the test's own. The tests
// run as root, whom TIOCEXCL does not stop: the lock file and the flock must.
class ExclusiveSerialPort : public ::testing::Test {
 protected:
  // The members are built before this body runs, so locks already has its path here even though it
  // is declared last.
  ExclusiveSerialPort() { SetSerialLockFolder(locks.path()); }
  ~ExclusiveSerialPort() override { SetSerialLockFolder(""); }
  std::string LockFile() const { return locks / SerialLockFileName(pty.path); }
  static std::string OwnLock() {
    char text[16];
    // The number is padded with blanks to ten places: process 1234 gives six blanks, 1234 and a
    // newline, 11 characters in all.
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    return text;
  }
  static bool Exclusive(int fd) {
    int excl = 0;
    // Asks the kernel for the tty's exclusive mark. The mark belongs to the tty and not to one
    // descriptor, so any open descriptor of it can tell.
    return ::ioctl(fd, TIOCGEXCL, &excl) == 0 && excl != 0;
  }

  test::TempDir locks;
  Pty pty;
};

TEST_F(ExclusiveSerialPort, ASecondOpenerIsRefusedUntilTheFirstCloses) {
  ASSERT_FALSE(pty.path.empty());
  const std::string name = pty.path.substr(std::string("/dev/").size());
  // /dev/pts/3 loses its /dev/ and has its slash replaced, which gives LCK..pts_3.
  EXPECT_EQ(SerialLockFileName(pty.path), "LCK.." + std::string(name).replace(name.find('/'), 1, "_"));
  SerialPort first;
  ASSERT_EQ(first.Open(pty.path, {}), 0);
  EXPECT_EQ(test::ReadText(LockFile()), OwnLock());
  EXPECT_TRUE(Exclusive(first.Fd()));

  // The same device by another name (a link, as /dev/serial/by-id/ gives) is the same port.
  const std::string link = locks / "by-id-port";
  ASSERT_EQ(::symlink(pty.path.c_str(), link.c_str()), 0);
  for (const std::string& path : {pty.path, link}) {
    SCOPED_TRACE(path);
    SerialPort second;
    EXPECT_EQ(second.Open(path, {}), -EBUSY);
    EXPECT_FALSE(second.IsOpen());
    TSerialLink held({path, {}});
    EXPECT_FALSE(held.Open());  // a held port is one that cannot be opened
  }
  EXPECT_EQ(test::ReadText(LockFile()), OwnLock());  // the refused ones left the lock alone

  first.Close();
  EXPECT_FALSE(std::filesystem::exists(LockFile()));
  SerialPort second;
  // Opened through the link, yet the lock file checked next is the one named after the real
  // device, since links are resolved first.
  ASSERT_EQ(second.Open(link, {}), 0);
  EXPECT_EQ(test::ReadText(LockFile()), OwnLock());
}

TEST_F(ExclusiveSerialPort, LockFilesOfOtherProgramsAreHonouredUnlessTheirProcessIsGone) {
  // A process that is alive, and the id of one that has ended.
  const pid_t alive = ::fork();
  if (alive == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(alive, 0);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  // The child must be reaped here: an ended process that nobody has waited for still occupies its
  // id and would count as existing.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  auto lock = [](pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return std::string(text);
  };
  // opens tells whether the port may take the lock over. It may only where the contents name a
  // process that is gone; contents that name none leave the port held.
  struct Case {
    const char* name;
    std::string contents;
    bool opens;
  } const cases[] = {
      {"a program that runs", lock(alive), false},
      {"another port of this program", lock(::getpid()), false},
      {"a program that has ended", lock(ended), true},
      {"a lock without a newline", std::to_string(ended), true},
      {"a lock that is no process id", "minicom\n", false},
      {"an empty lock (its writer not done yet)", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteText(LockFile(), c.contents);
    SerialPort port;
    EXPECT_EQ(port.Open(pty.path, {}), c.opens ? 0 : -EBUSY);
    // A takeover replaces the contents with this process's id, while a refusal must leave the
    // other program's file exactly as it was.
    EXPECT_EQ(test::ReadText(LockFile()), c.opens ? OwnLock() : c.contents);
    port.Close();
    // A refused port does not remove a lock it did not make, so the file is cleared away before
    // the next case.
    std::filesystem::remove(LockFile());
  }
  ::kill(alive, SIGKILL);
  ::waitpid(alive, nullptr, 0);
}

TEST_F(ExclusiveSerialPort, WithoutAWritableLockFolderThePortIsStillHeldWhileOpen) {
  // The folder does not exist, so no lock file can be made. As root passes TIOCEXCL, the flock is
  // what has to refuse the second opener here.
  SetSerialLockFolder(locks / "missing/");
  SerialPort first;
  ASSERT_EQ(first.Open(pty.path, {}), 0);
  EXPECT_TRUE(Exclusive(first.Fd()));
  SerialPort second;
  EXPECT_EQ(second.Open(pty.path, {}), -EBUSY);
  first.Close();
  EXPECT_EQ(second.Open(pty.path, {}), 0);
}

TEST_F(ExclusiveSerialPort, ClosingLeavesThePortFreeForItsPeer) {
  // A simulated device keeps the slave side open all along; closing the port must not leave the
  // kernel's exclusive mark behind on it.
  const int peer = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(peer, 0);
  {
    SerialPort port;
    ASSERT_EQ(port.Open(pty.path, {}), 0);
  }
  // Asked through the peer's descriptor, because the port's own is closed by now while the peer
  // keeps the tty and its marks alive.
  EXPECT_FALSE(Exclusive(peer));
  ::close(peer);
}

TEST(SerialPortPath, MapsPortNumbersThroughThePortMap) {
  test::TempDir dir;
  test::WriteText(dir / "ports.map",
                  "# port map\n"
                  "3=/dev/ttyUSB0\r\n"
                  " 12 = /dev/pts/7 \n"
                  "x=/dev/bad\n"
                  "5=\n"
                  "noequals\n");
  // Port 3 has a carriage return to lose and port 12 has blanks around both parts. The empty entry
  // for 5 counts as none, so the default applies: number less one, /dev/ttyS4.
  struct Case {
    unsigned n;
    const char* want;
  } const cases[] = {
      {3, "/dev/ttyUSB0"}, {12, "/dev/pts/7"}, {1, "/dev/ttyS0"},
      {5, "/dev/ttyS4"},   {0, ""},            {255, "/dev/ttyS254"},
  };
  std::string folderNoSlash = dir.path();
  // The folder's path ends in a slash; without it the same file must be found.
  folderNoSlash.pop_back();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(SerialPortPath(c.n, dir.path()), c.want);
    EXPECT_EQ(SerialPortPath(c.n, folderNoSlash), c.want);
  }
  test::TempDir empty;
  EXPECT_EQ(SerialPortPath(3, empty.path()), "/dev/ttyS2");
}

}  // namespace
}  // namespace orv
