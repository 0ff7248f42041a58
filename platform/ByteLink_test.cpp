// The byte links of the transports themselves: a serial link on a pseudo-terminal and a TCP link
// on loopback, each opened, written, waited on and read, and each telling a quiet line from one
// whose other end is gone.
#include "platform/ByteLink.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SerialLink.h"
#include "platform/Socket.h"
#include "platform/TcpLink.h"
#include "tests/support/PseudoTerminal.h"

namespace orv {
namespace {

using Pty = test::PseudoTerminal;

std::string ReadAll(TByteLink& link, std::size_t want, std::uint32_t waitMs) {
  std::string out;
  while (out.size() < want && link.WaitReadable(waitMs) > 0) {
    char buf[64];
    const long n = link.Read(reinterpret_cast<std::uint8_t*>(buf), sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(ByteLink, SerialLinkOnAPseudoTerminal) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TSerialLinkOptions o;
  o.path = pty.path;
  o.settings.baud = 57600;
  TSerialLink link(o);
  std::uint8_t b[4] = {1, 2, 3, 4};
  EXPECT_EQ(link.Write(b, 4), -ENOTCONN);  // not open yet
  ASSERT_TRUE(link.Open());
  ASSERT_TRUE(link.Open());  // open stays open
  EXPECT_EQ(link.Waiting(), 0);
  EXPECT_EQ(link.WaitReadable(20), 0);
  ASSERT_EQ(link.Write(b, 4), 4);
  char got[4];
  ASSERT_EQ(::read(pty.master, got, 4), 4);
  EXPECT_EQ(std::string(got, 4), std::string("\x01\x02\x03\x04", 4));
  ASSERT_EQ(::write(pty.master, "hello", 5), 5);
  EXPECT_EQ(ReadAll(link, 5, 1000), "hello");
  // A pseudo-terminal has no modem lines.
  std::uint32_t lines = 0;
  EXPECT_NE(link.ModemLines(lines), 0);
  // The other end gone: the link says so instead of looking quiet.
  ::close(pty.master);
  pty.master = -1;
  EXPECT_LT(link.Waiting(), 0);
  EXPECT_LT(link.WaitReadable(100), 0);
  link.Close();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(TSerialLink(TSerialLinkOptions{"/dev/no-such-port", {}, false, false, 1, 1, false}).Open());
}

// A pass that waited asks the port once: the count the wait found is the next Waiting's, even
// when more came meanwhile; the Waiting after it asks the port again.
TEST(ByteLink, SerialLinkCountsWhatWaitsOncePerWait) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TSerialLinkOptions o;
  o.path = pty.path;
  TSerialLink link(o);
  ASSERT_TRUE(link.Open());
  // A second descriptor of the same terminal sees the same count of waiting bytes.
  const int watch = ::open(pty.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(watch, 0);
  auto arrived = [&](int want) {
    for (int i = 0; i < 2000; ++i) {
      int n = 0;
      if (::ioctl(watch, FIONREAD, &n) == 0 && n >= want) return true;
      ::usleep(1000);
    }
    return false;
  };
  ASSERT_EQ(::write(pty.master, "abc", 3), 3);
  ASSERT_TRUE(arrived(3));
  ASSERT_EQ(link.WaitReadable(1000), 1);
  ASSERT_EQ(::write(pty.master, "defg", 4), 4);
  ASSERT_TRUE(arrived(7));
  EXPECT_EQ(link.Waiting(), 3);
  EXPECT_EQ(link.Waiting(), 7);
  char buf[16];
  ASSERT_EQ(link.Read(reinterpret_cast<std::uint8_t*>(buf), sizeof buf), 7);
  EXPECT_EQ(std::string(buf, 7), "abcdefg");
  // A read in between: the count is asked anew.
  ASSERT_EQ(::write(pty.master, "hi", 2), 2);
  ASSERT_TRUE(arrived(2));
  ASSERT_EQ(link.WaitReadable(1000), 1);
  ASSERT_EQ(link.Read(reinterpret_cast<std::uint8_t*>(buf), 1), 1);
  EXPECT_EQ(link.Waiting(), 1);
  ::close(watch);
}

TEST(ByteLink, TcpLinkOnLoopback) {
  TcpListener l;
  ASSERT_EQ(l.Listen("127.0.0.1", 0), 0);
  TTcpLink link;
  EXPECT_FALSE(link.Open());  // no target
  link.SetTarget("127.0.0.1", l.LocalPort());
  ASSERT_TRUE(link.Open());
  TcpSocket peer = l.Accept(2000);
  ASSERT_TRUE(peer.Valid());
  EXPECT_EQ(link.Waiting(), 0);
  ASSERT_TRUE(peer.SendText("abcdef", 1000));
  ASSERT_EQ(link.WaitReadable(1000), 1);
  std::uint8_t buf[8];
  ASSERT_EQ(link.Peek(buf, 3), 3);  // looked at, not taken
  EXPECT_EQ(ReadAll(link, 6, 1000), "abcdef");
  ASSERT_EQ(link.Write(reinterpret_cast<const std::uint8_t*>("xy"), 2), 2);
  char got[2];
  ASSERT_EQ(peer.RecvExact(got, 2, 1000), 2u);
  // Another target closes the connection; the peer's end of the stream closes the link.
  link.SetTarget("127.0.0.1", l.LocalPort());
  EXPECT_TRUE(link.IsOpen());
  peer.Close();
  (void)link.WaitReadable(1000);
  EXPECT_EQ(link.Waiting(), -EPIPE);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.Read(buf, 1), -ENOTCONN);
}

TEST(ByteLink, OneWaitThatATestReplaces) {
  std::vector<std::pair<int, std::uint32_t>> waits;
  SetLinkWaitHook([&](int fd, std::uint32_t ms) {
    waits.emplace_back(fd, ms);
    return 0;
  });
  EXPECT_EQ(LinkWait(-1, 250), 0);
  EXPECT_EQ(LinkWait(7, 10), 0);
  SetLinkWaitHook(nullptr);
  EXPECT_EQ(waits, (std::vector<std::pair<int, std::uint32_t>>{{-1, 250}, {7, 10}}));
  EXPECT_EQ(LinkWait(-1, 0), 0);
}

}  // namespace
}  // namespace orv
