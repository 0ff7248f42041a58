/*
 * Checks the MG datagram layer in two ways: through a real link on loopback UDP with its receiver
 * thread running, and by feeding TK6MgProtocol, the statistics and the parsing helpers directly.
 * In the loopback cases a plain socket plays the unit, with datagrams built and decoded by hand,
 * so an error in the product's header code cannot cancel itself out. The receiver thread works
 * alongside the test, so a reply is awaited with a timeout and most counters are polled until they
 * reach the expected value. The direct tests run on one thread and compare results at once.
 */
#include "k6/UK6Mg.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A datagram as the unit writes it, built here byte by byte and not with the product's header.
Bytes Mg(std::uint16_t seq, std::uint16_t ack, const Bytes& payload = {}, int lenField = -1) {
  // A negative lenField writes the true payload size. Any other value lets the header disagree
  // with the data: Mg(4, 0, {1, 2, 3}, 100) announces 100 bytes and carries three.
  const std::uint16_t len = static_cast<std::uint16_t>(lenField < 0 ? payload.size() : lenField);
  // Low byte first, whatever the host's byte order: 500 is 0x01F4 and goes out as F4 01.
  Bytes d{'M', 'G', static_cast<std::uint8_t>(seq), static_cast<std::uint8_t>(seq >> 8),
          static_cast<std::uint8_t>(ack), static_cast<std::uint8_t>(ack >> 8),
          static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8)};
  for (std::uint8_t b : payload) d.push_back(b);
  return d;
}

struct Seen {
  std::uint16_t seq, ack, len;
  Bytes payload;
};

Seen Read(const std::uint8_t* d, std::size_t n) {
  Seen s{};
  EXPECT_GE(n, 8u);
  EXPECT_EQ(d[0], 'M');
  EXPECT_EQ(d[1], 'G');
  s.seq = static_cast<std::uint16_t>(d[2] | d[3] << 8);
  s.ack = static_cast<std::uint16_t>(d[4] | d[5] << 8);
  s.len = static_cast<std::uint16_t>(d[6] | d[7] << 8);
  // The payload is cut by the received size n, not by the length field, so tests can compare the
  // two independently. It is a copy, because the caller's buffer does not outlive the call.
  s.payload.assign(d + 8, d + n);
  return s;
}

// The factor 13 is odd, so the bytes repeat only after 256 positions. Chunks cut at 1,400 and
// 2,800 start with 25 and 49 where the first starts with 1, so swapped or doubled chunks show up
// in a comparison.
Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return b;
}

// Polls about once a millisecond on the calling thread. The steady clock keeps the deadline
// unaffected by changes of the system time.
bool Eventually(const std::function<bool()>& pred, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last look after the deadline, for a condition that came true during the final sleep.
  return pred();
}

// The server's LAN link on loopback, and the unit's end: a plain socket of the test.
struct Loopback {
  TUdpEndpoint unit;
  std::unique_ptr<TK6MgLink> link;
  Loopback() {
    // Port 0 lets the system choose a free port. The order follows from that: the unit's port must
    // be known before the link's options are filled, and the link's own port is known only after
    // Open, so SetPeer comes last.
    EXPECT_EQ(unit.Open("127.0.0.1", 0), 0);
    TK6MgLinkOptions o;
    o.host = "127.0.0.1";
    o.port = std::to_string(unit.LocalPort());
    o.localAddress = "127.0.0.1";
    link = std::make_unique<TK6MgLink>(o);
    EXPECT_TRUE(link->Open());
    EXPECT_EQ(link->ActivateResult(), 0);
    EXPECT_TRUE(unit.SetPeer("127.0.0.1", link->LocalPort()));
  }
  // A failed ASSERT leaves only this function; the calling case carries on.
  void Send(const Bytes& d) { ASSERT_EQ(unit.Send(d.data(), d.size()), static_cast<ssize_t>(d.size())); }
  // Takes one datagram in arrival order, or nothing on a timeout. Cases also use it with a short
  // timeout to show that the link stays silent, so earlier replies must be read first or they
  // would be mistaken for new ones.
  std::optional<Seen> Next(std::uint32_t ms = 1000) {
    std::uint8_t buf[4096];
    const ssize_t n = unit.Receive(buf, sizeof buf, ms);
    if (n < 0) return std::nullopt;
    return Read(buf, static_cast<std::size_t>(n));
  }
  const TMgStats& Stats() { return link->Protocol().Stats(); }
  std::uint16_t ReqNr() { return link->Protocol().Sequence().ReqNr; }
};

// One table of the datagram layer's cases over loopback: each case gets a fresh link.
TEST(MgDatagramLayer, CasesOverLoopback) {
  struct Case {
    const char* name;
    std::function<void(Loopback&)> run;
  };
  const Case cases[] = {
      {"the first datagram after a reset is taken whatever its number",
       [](Loopback& l) {
         l.Send(Mg(500, 0, {1, 2, 3}));
         auto a = l.Next();
         ASSERT_TRUE(a);
         EXPECT_EQ(a->ack, 500);
         EXPECT_EQ(a->seq, 1);  // the acknowledgement is itself a numbered datagram
         EXPECT_EQ(a->len, 0);
         EXPECT_EQ(l.ReqNr(), 501);
         EXPECT_TRUE(Eventually([&] { return l.link->Waiting() == 3; }));
       }},
      {"after the unit's 65,535 the next expected is 1",
       [](Loopback& l) {
         l.Send(Mg(65535, 0));
         ASSERT_TRUE(l.Next());
         // The 1 matters: a 0 here would mean that any number is accepted, and the next datagram
         // would then pass without proving the wrap.
         EXPECT_EQ(l.ReqNr(), 1);
         l.Send(Mg(1, 0));
         auto a = l.Next();
         ASSERT_TRUE(a);
         EXPECT_EQ(a->ack, 1);
         EXPECT_TRUE(Eventually([&] { return l.Stats().Packet_Ok == 2; }));
       }},
      {"a repeat is acknowledged again with its own number and counted",
       [](Loopback& l) {
         l.Send(Mg(7, 0, {9}));
         ASSERT_TRUE(l.Next());
         l.Send(Mg(7, 0, {9}));
         auto a = l.Next();
         ASSERT_TRUE(a);
         // The unit repeats a datagram when the acknowledgement got lost, so the copy must be
         // answered too or the unit would keep resending. It still counts in Packet_Err.
         EXPECT_EQ(a->ack, 7);
         EXPECT_TRUE(Eventually([&] { return l.Stats().Packet_Err == 1; }));
         EXPECT_EQ(l.Stats().Packet_Ok, 1u);
         EXPECT_TRUE(Eventually([&] { return l.link->Waiting() == 1; }));  // stored once
       }},
      {"a datagram from the future is counted and not acknowledged",
       [](Loopback& l) {
         l.Send(Mg(7, 0));
         ASSERT_TRUE(l.Next());
         // After 7 the link expects 8, so 9 leaves a gap. Acknowledging it would tell the unit
         // that nothing is missing.
         l.Send(Mg(9, 0, {1}));
         EXPECT_FALSE(l.Next(150));
         EXPECT_EQ(l.Stats().Packet_Err, 1u);
         EXPECT_EQ(l.ReqNr(), 8);
       }},
      {"the sixth rejection in a row makes any number acceptable",
       [](Loopback& l) {
         l.Send(Mg(7, 0));
         ASSERT_TRUE(l.Next());
         // 20 is ahead of the expected 8, so it is no copy of an earlier datagram. Five rejections
         // are the limit that still keeps the expected number.
         for (int i = 0; i < 5; ++i) l.Send(Mg(20, 0));
         EXPECT_TRUE(Eventually([&] { return l.Stats().Packet_Err == 5; }));
         EXPECT_EQ(l.ReqNr(), 8);
         l.Send(Mg(20, 0));
         EXPECT_TRUE(Eventually([&] { return l.Stats().Packet_Err == 6; }));
         // The sixth is itself rejected; it only sets the expected number to 0, and the next
         // datagram benefits.
         EXPECT_EQ(l.ReqNr(), 0);
         l.Send(Mg(300, 0));
         auto a = l.Next();
         ASSERT_TRUE(a);
         EXPECT_EQ(a->ack, 300);
       }},
      {"resynchronised, the datagram taken last is still a repeat and is not stored twice",
       [](Loopback& l) {
         l.Send(Mg(7, 0, {1, 2}));
         ASSERT_TRUE(l.Next());
         // Six rejections bring the state where any number is taken. The link still remembers 7 as
         // taken last, so the copy below is acknowledged and sets the expected number to 8, but
         // the waiting bytes stay at 2 rather than 4.
         for (int i = 0; i < 6; ++i) l.Send(Mg(20, 0));
         EXPECT_TRUE(Eventually([&] { return l.ReqNr() == 0; }));
         l.Send(Mg(7, 0, {1, 2}));
         auto a = l.Next();
         ASSERT_TRUE(a);
         EXPECT_EQ(a->ack, 7);
         EXPECT_TRUE(Eventually([&] { return l.ReqNr() == 8; }));
         EXPECT_EQ(l.link->Waiting(), 2);
       }},
      {"an empty datagram is acknowledged and counted but stores nothing",
       [](Loopback& l) {
         l.Send(Mg(3, 0));
         auto a = l.Next();
         ASSERT_TRUE(a);
         EXPECT_EQ(a->ack, 3);
         // Waiting for the count first makes sure the datagram has been handled before the ring is
         // found empty.
         EXPECT_TRUE(Eventually([&] { return l.Stats().Packet_Ok == 1; }));
         EXPECT_EQ(l.link->Waiting(), 0);
       }},
      {"3,000 bytes go as 1,400, 1,400 and 200, each after the acknowledgement of the one before",
       [](Loopback& l) {
         const Bytes data = Pattern(3000);
         ASSERT_EQ(l.link->Write(data.data(), data.size()), 3000);
         // The only pump of this case. The second and third chunks are sent by the receiver thread
         // when the acknowledgement of the one before arrives.
         l.link->Pump();
         Bytes got;
         std::vector<std::uint16_t> sizes;
         std::uint16_t unitNr = 1;
         while (got.size() < data.size()) {
           auto d = l.Next();
           ASSERT_TRUE(d);
           sizes.push_back(d->len);
           got.insert(got.end(), d->payload.begin(), d->payload.end());
           // The unit acknowledges with an empty datagram of its own; the receiver then sends on.
           l.Send(Mg(unitNr++, d->seq));
         }
         EXPECT_EQ(sizes, (std::vector<std::uint16_t>{1400, 1400, 200}));
         EXPECT_EQ(got, data);
         EXPECT_TRUE(Eventually([&] { return l.link->Protocol().OutPending() == 0; }));
       }},
      {"the link's own datagrams acknowledge the unit's datagram taken last",
       [](Loopback& l) {
         l.Send(Mg(41, 0));
         auto a = l.Next();
         ASSERT_TRUE(a);
         l.Send(Mg(42, a->seq));  // completes the link's acknowledgement
         ASSERT_TRUE(l.Next());
         EXPECT_TRUE(Eventually([&] { return l.ReqNr() == 43; }));
         const Bytes data = Pattern(5);
         ASSERT_EQ(l.link->Write(data.data(), data.size()), 5);
         // Pump's default ack of 0 makes the link write the number it took last.
         l.link->Pump();
         auto d = l.Next();
         ASSERT_TRUE(d);
         EXPECT_EQ(d->ack, 42);  // not 43, the number the unit's next datagram will carry
       }},
      {"an unanswered datagram is sent ten more times, then given up",
       [](Loopback& l) {
         const Bytes data = Pattern(10);
         ASSERT_EQ(l.link->Write(data.data(), data.size()), 10);
         // One first transmission and ten resends make 11. They collect in the unit's socket and
         // are read afterwards, all with number 1, since a resend keeps its number.
         for (int i = 0; i < 11; ++i) l.link->Pump();
         for (int i = 0; i < 11; ++i) {
           auto d = l.Next();
           ASSERT_TRUE(d) << i;
           EXPECT_EQ(d->seq, 1);
           EXPECT_EQ(d->payload, data);
         }
         l.link->Pump();  // gives it up; nothing else waits
         EXPECT_FALSE(l.Next(100));
         EXPECT_EQ(l.link->Protocol().OutPending(), 0u);
         EXPECT_FALSE(l.link->Protocol().Sequence().Send.Busy);
       }},
      {"a full receive ring takes nothing more: no acknowledgement, the number stays",
       [](Loopback& l) {
         // Each datagram of the unit also acknowledges the link's acknowledgement before it.
         std::uint16_t nr = 1, linkSeq = 0;
         // The ring fills by slots, not bytes: 256 payloads of one byte use it up although each
         // slot has room for 2,046.
         for (std::size_t i = 0; i < kMgRxSlots; ++i) {
           l.Send(Mg(nr, linkSeq, {static_cast<std::uint8_t>(i)}));
           auto a = l.Next();
           ASSERT_TRUE(a);
           ASSERT_EQ(a->ack, nr);
           linkSeq = a->seq;
           ++nr;
         }
         ASSERT_TRUE(Eventually([&] { return l.Stats().Packet_Ok == kMgRxSlots; }));
         const std::uint32_t ok = l.Stats().Packet_Ok;
         l.Send(Mg(nr, linkSeq, {0xEE}));
         EXPECT_TRUE(Eventually([&] { return l.Stats().Packet_Err >= 1; }));
         EXPECT_FALSE(l.Next(100));
         // The expected number stays at 257, so the unit's resend of the same datagram can still
         // be accepted once Read has emptied the slots.
         EXPECT_EQ(l.ReqNr(), nr);
         EXPECT_EQ(l.Stats().Packet_Ok, ok);
         // Drained, the unit's resend is taken.
         std::uint8_t buf[65536];
         EXPECT_EQ(l.link->Read(buf, sizeof buf), static_cast<long>(kMgRxSlots));
         l.Send(Mg(nr, 0, {0xEE}));
         auto a = l.Next();
         ASSERT_TRUE(a);
         EXPECT_EQ(a->ack, nr);
       }},
      {"short datagrams, other signatures and other senders are passed over; a cut payload gives "
       "what came",
       [](Loopback& l) {
         // Seven bytes, one short of the head; the next datagram has the full eight but a wrong
         // first letter.
         l.Send(Bytes{'M', 'G', 1, 0, 0, 0, 0});
         l.Send(Bytes{'X', 'G', 1, 0, 0, 0, 0, 0});
         TUdpEndpoint stranger;
         ASSERT_EQ(stranger.Open("127.0.0.2", 0), 0);
         ASSERT_TRUE(stranger.SetPeer("127.0.0.1", l.link->LocalPort()));
         const Bytes forged = Mg(1, 0, {0x66});
         ASSERT_GT(stranger.Send(forged.data(), forged.size()), 0);
         EXPECT_FALSE(l.Next(100));
         EXPECT_EQ(l.Stats().Packet_Ok + l.Stats().Packet_Err, 0u);
         l.Send(Mg(4, 0, {1, 2, 3}, 100));
         ASSERT_TRUE(l.Next());
         EXPECT_TRUE(Eventually([&] { return l.link->Waiting() == 3; }));
       }},
      {"a reset of the numbering drops the datagram still outstanding",
       [](Loopback& l) {
         const Bytes data = Pattern(20);
         ASSERT_EQ(l.link->Write(data.data(), data.size()), 20);
         l.link->Pump();
         // Reads the chunk away so that the later Next sees the reply to the unit's datagram and
         // not this one.
         ASSERT_TRUE(l.Next());
         l.link->Protocol().ResetLinkCounters();
         const auto s = l.link->Protocol().Sequence();
         EXPECT_FALSE(s.Send.Busy);
         EXPECT_EQ(s.LocNr, 1);
         EXPECT_EQ(s.ReqNr, 0);
         // A late acknowledgement of the old datagram takes nothing from the empty ring.
         l.Send(Mg(1, 1));
         ASSERT_TRUE(l.Next());
         // The late acknowledgement names 1, which is also the restarted own number, so the number
         // alone cannot rule it out; that nothing is outstanding does. Completing the old datagram
         // would take 20 from an unsigned count of 0.
         EXPECT_EQ(l.link->Protocol().OutPending(), 0u);
       }},
  };
  // A failed ASSERT inside a case returns from its lambda only, so the remaining cases still run,
  // and the trace adds the case's name to the failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loopback l;
    c.run(l);
  }
}

TEST(MgDatagramLayer, OwnNumbersRunToAndWrapAt65535) {
  std::vector<std::uint16_t> seqs;
  TK6MgProtocol p([&](const std::uint8_t* d, std::size_t n) { seqs.push_back(Read(d, n).seq); });
  // One round more than there are numbers, so the own number has to pass 65,535 even if a round
  // uses up just one.
  for (int i = 0; i < 65536; ++i) {
    // Each empty datagram is completed by an acknowledgement before the next is forced out.
    p.Pump(true, 0);
    // The unit's number must wrap the same way to stay the expected one: i = 65534 gives 65,535
    // and i = 65535 gives 1, never 0.
    const Bytes ack = Mg(static_cast<std::uint16_t>(i % 65535 + 1), seqs.back());
    p.Receive(ack.data(), ack.size());
  }
  ASSERT_GE(seqs.size(), 65536u);
  EXPECT_EQ(seqs.front(), 1);
  EXPECT_NE(std::find(seqs.begin(), seqs.end(), 65535), seqs.end());
  EXPECT_EQ(std::find(seqs.begin(), seqs.end(), 0), seqs.end());
  EXPECT_EQ(NextMgNumber(65535), 1);
}

TEST(MgDatagramLayer, WaitOfMoreThanThreeSecondsTakesAnyNumber) {
  test::ManualClock clock(46000.0, 1'000'000);
  std::vector<Seen> sent;
  TK6MgProtocol p([&](const std::uint8_t* d, std::size_t n) { sent.push_back(Read(d, n)); });
  const Bytes first = Mg(7, 0);
  EXPECT_EQ(p.Receive(first.data(), first.size()), TMgReceived::Accepted);
  p.MarkWaitStart();
  // Exactly 3,000 ms is not yet too long. 40 is ahead of the expected 8 and this is the first
  // rejection, so the length of the wait alone decides.
  clock.Advance(3000);
  const Bytes far = Mg(40, 0);
  EXPECT_EQ(p.Receive(far.data(), far.size()), TMgReceived::Rejected);
  // Restarts the wait; otherwise the two advances would add up to 6,001 ms and the limit would not
  // be tested closely.
  p.MarkWaitStart();
  clock.Advance(3001);
  EXPECT_EQ(p.Receive(far.data(), far.size()), TMgReceived::Accepted);
}

TEST(MgDatagramLayer, LinkQualityFigures) {
  TMgStats s;
  EXPECT_EQ(s.ReadErrQuality(), 0);
  EXPECT_EQ(s.ReadTim(), 0u);
  s.Packet_Err = 3;
  EXPECT_EQ(s.ReadErrQuality(), 0);  // none accepted
  s.Packet_Ok = 200;
  // 3 x 100 / 200 is 1.5, cut to 1.
  EXPECT_EQ(s.ReadErrQuality(), 1);
  s.Packet_Err = 600;
  s.Packet_Ok = 2;
  // 600 x 100 / 2 is 30,000, which leaves 48 in a byte, so a very bad link can show a small
  // figure.
  EXPECT_EQ(s.ReadErrQuality(), static_cast<std::uint8_t>(30000 % 256));  // the low 8 bits
  s.Packet_TmCount = 4;
  s.Packet_TmSum = 10;
  // 10 ms over 4 intervals is 2.5, cut to 2.
  EXPECT_EQ(s.ReadTim(), 2u);
}

TEST(MgDatagramLayer, AddressHelpers) {
  EXPECT_EQ(ResolveHostAddress(""), "0.0.0.0");
  EXPECT_EQ(ResolveHostAddress("192.168.1.20"), "192.168.1.20");
  EXPECT_EQ(ResolveHostAddress("300.1.1.1"), "");
  // Some system parsers read three parts as a short form of an address; here all four are
  // required, and a leading digit rules out a lookup as a name.
  EXPECT_EQ(ResolveHostAddress("1.2.3"), "");
  EXPECT_EQ(ResolveHostAddress("localhost"), "127.0.0.1");
  // The top-level name "invalid" is reserved and should not resolve on any network.
  EXPECT_EQ(ResolveHostAddress("no-such-host.invalid"), "");
  EXPECT_EQ(PortFromService(""), 0);
  EXPECT_EQ(PortFromService("4000"), 4000);
  EXPECT_EQ(PortFromService("4000x"), 0);
  // Out of range gives 0 and not the low 16 bits, which would be port 4464.
  EXPECT_EQ(PortFromService("70000"), 0);
  EXPECT_EQ(PortFromService("domain"), 53);
}

TEST(MgDatagramLayer, HeaderReading) {
  TMgDatagram d;
  // All four number bytes differ, so swapped bytes or fields are noticed. The length field says 5
  // while two bytes follow: Len keeps the 5 and Payload has 2.
  const Bytes full = Mg(0x1234, 0xABCD, {1, 2}, 5);
  ASSERT_EQ(ParseMgDatagram(full, d), TMgParse::Ok);
  EXPECT_EQ(d.Seq, 0x1234);
  EXPECT_EQ(d.Ack, 0xABCD);
  EXPECT_EQ(d.Len, 5);
  EXPECT_EQ(d.Payload.size(), 2u);
  EXPECT_EQ(ParseMgDatagram(ByteSpan(full.data(), 7), d), TMgParse::Short);
  // Eight bytes, so that the swapped letters and not the size cause the refusal.
  const Bytes other{'G', 'M', 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ParseMgDatagram(other, d), TMgParse::NotMg);
  std::uint8_t h[8];
  BuildMgHeader(0x0102, 0x0304, 0x0506, h);
  EXPECT_EQ(Bytes(h, h + 8), (Bytes{'M', 'G', 2, 1, 4, 3, 6, 5}));
}

}  // namespace
}  // namespace orv
