/*
 * Runs the TCP and UDP sockets against the real kernel, over loopback. Each test binds to port 0
 * and asks which port it was given, so runs do not collide on a fixed number. Most TCP tests start
 * from one connected pair, then compare counts and negative errno values, with short waits where a
 * time-out is expected and long ones where data is.
 */
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace orv {
namespace {

struct Pair {
  TcpListener listener;
  TcpSocket client;
  TcpSocket server;
};

// One thread is enough: the kernel completes the handshake into the listener's queue, so the
// connect returns before Accept is called.
void Connect(Pair& p) {
  ASSERT_EQ(p.listener.Listen("127.0.0.1", 0), 0);
  ASSERT_NE(p.listener.LocalPort(), 0);
  ASSERT_EQ(p.client.Connect("127.0.0.1", p.listener.LocalPort(), 2000), 0);
  p.server = p.listener.Accept(2000);
  ASSERT_TRUE(p.server.Valid());
}

TEST(Socket, BytesCrossInBothDirectionsAndPeerIsLoopback) {
  Pair p;
  Connect(p);
  ASSERT_TRUE(p.client.SendText("hello\r\n", 1000));
  char buf[16] = {};
  EXPECT_EQ(p.server.RecvExact(buf, 7, 1000), 7u);
  EXPECT_EQ(std::string(buf, 7), "hello\r\n");
  EXPECT_EQ(p.server.PeerAddress(), "127.0.0.1");
  ASSERT_TRUE(p.server.SendText("ok", 1000));
  EXPECT_EQ(p.client.Recv(buf, sizeof(buf), 1000), 2);
}

TEST(Socket, PeekLeavesBytesAndTimeoutsAreBounded) {
  Pair p;
  Connect(p);
  char buf[8];
  EXPECT_EQ(p.server.Recv(buf, sizeof(buf), 20), -ETIMEDOUT);
  EXPECT_EQ(p.server.PeekNow(buf, sizeof(buf)), -EAGAIN);
  ASSERT_TRUE(p.client.SendText("abc", 1000));
  ASSERT_EQ(p.server.WaitReadable(1000), 1);
  EXPECT_EQ(p.server.PeekNow(buf, sizeof(buf)), 3);
  // The peek left all three bytes of "abc" queued; this takes two, so one remains for the exact
  // receive below.
  EXPECT_EQ(p.server.RecvNow(buf, 2), 2);
  // A short exact receive reports what arrived when the wait runs out.
  EXPECT_EQ(p.server.RecvExact(buf, 5, 30), 1u);
}

TEST(Socket, PeerCloseReadsAsEndOfStream) {
  Pair p;
  Connect(p);
  p.client.Close();
  char buf[4];
  EXPECT_EQ(p.server.Recv(buf, sizeof(buf), 1000), 0);
  EXPECT_EQ(p.server.RecvExact(buf, 4, 1000), 0u);
}

TEST(Socket, ShutdownFromAnotherThreadWakesAWait) {
  Pair p;
  Connect(p);
  std::thread t([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); p.server.Shutdown(); });
  char buf[4];
  // A result of 0, not -ETIMEDOUT, shows that the shutdown ended the wait before its 5000 ms ran
  // out.
  EXPECT_EQ(p.server.Recv(buf, sizeof(buf), 5000), 0);
  t.join();
}

TEST(Socket, ConnectFailuresAreReported) {
  TcpListener l;
  ASSERT_EQ(l.Listen("127.0.0.1", 0), 0);
  // Once the listener closes, this is a port with nobody listening, so the connect is refused at
  // once instead of timing out.
  const std::uint16_t port = l.LocalPort();
  l.Close();
  TcpSocket s;
  EXPECT_EQ(s.Connect("127.0.0.1", port, 1000), -ECONNREFUSED);
  EXPECT_FALSE(s.Valid());
  EXPECT_LT(s.Connect("", 1, 100), 0);
  EXPECT_FALSE(s.SendText("x", 10));
}

TEST(Socket, ListeningOnATakenPortFails) {
  TcpListener a, b;
  ASSERT_EQ(a.Listen("127.0.0.1", 0), 0);
  EXPECT_EQ(b.Listen("127.0.0.1", a.LocalPort()), -EADDRINUSE);
  EXPECT_EQ(b.Listen("not an address", 0), -EINVAL);
  EXPECT_FALSE(b.Accept(10).Valid());
}

TEST(Socket, UdpDatagramsRoundTrip) {
  UdpSocket a, b;
  ASSERT_EQ(a.Bind("127.0.0.1", 0), 0);
  ASSERT_EQ(b.Bind("127.0.0.1", 0), 0);
  EXPECT_EQ(a.SendTo("rd", 2, "127.0.0.1", b.LocalPort()), 2);
  char buf[8];
  std::string from;
  std::uint16_t fromPort = 0;
  EXPECT_EQ(b.RecvFrom(buf, sizeof(buf), 1000, &from, &fromPort), 2);
  EXPECT_EQ(from, "127.0.0.1");
  EXPECT_EQ(fromPort, a.LocalPort());
  // The one datagram is already taken, so this wait runs out.
  EXPECT_EQ(b.RecvFrom(buf, sizeof(buf), 10, nullptr, nullptr), -ETIMEDOUT);
}

}  // namespace
}  // namespace orv
