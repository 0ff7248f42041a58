// RTP packets and SIP messages through a K6 unit's SIP decoder. A full server has 8 units with 32
// VoIP lines each, and each call sends 50 packets a second each way: 25,600 packets a second in
// all. The goal is well under 1 % of a core for them, that is well under 390 ns a packet. Each
// benchmark also counts the memory allocations made while it runs (allocs_per_item): the packet
// path must make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "k6/USIPDecod.h"
#include "tests/support/AllocationCount.h"

using orv::test::gAllocations;

namespace {

using namespace orv;

std::unique_ptr<TSIPDecod> Unit() {
  auto d = std::make_unique<TSIPDecod>();
  d->Instance = 1;
  d->VoCount = 32;
  d->VoOffset = 0;
  // User ids of at most 15 characters, as a phone's extension is: no allocation for them.
  d->OnReadUserId = [](std::uint8_t, std::uint8_t ch) { return std::to_string(200 + ch); };
  d->OnReadLocIp4 = [](std::uint8_t, std::uint8_t) { return std::string("10.0.0.5"); };
  d->OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
  return d;
}

std::string Invite(int line, int call) {
  return "INVITE sip:" + std::to_string(200 + line) + "@10.0.0.5:5060 SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 10.0.0.9:5060;branch=z9hG4bK" + std::to_string(call) + "\r\n"
         "From: \"Jan Kowalski\" <sip:300@10.0.0.9:5060>;tag=" + std::to_string(call) + "\r\n"
         "To: <sip:" + std::to_string(200 + line) + "@10.0.0.5:5060>\r\n"
         "Call-ID: " + std::to_string(call) + "-4711@10.0.0.9\r\n"
         "CSeq: 1 INVITE\r\nContact: <sip:300@10.0.0.9:5060>\r\nMax-Forwards: 70\r\n"
         "Content-Type: application/sdp\r\nContent-Length: 120\r\n\r\n"
         "v=0\r\no=- 1 1 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.9\r\nt=0 0\r\n"
         "m=audio " + std::to_string(20000 + 2 * line) + " RTP/AVP 8 0\r\na=rtpmap:8 PCMA/8000\r\n";
}

void Add(TSIPDecod& d, const std::string& m, bool tx) {
  (void)d.AddData(reinterpret_cast<const std::uint8_t*>(m.data()), kSipMaxPacket,
                  static_cast<std::uint16_t>(m.size()), tx);
  d.ClrDispCod(255);
}

// 32 calls, both directions (each its own SSRC), 160-byte payloads (20 ms), A-law or mu-law, in
// the order a unit interleaves them; each packet placed, and a block mixed every 4,096 samples of
// a line and taken as the link takes it.
void BM_RtpCheckSync(benchmark::State& state) {
  const std::uint8_t pay = static_cast<std::uint8_t>(state.range(0));
  auto d = Unit();
  for (int l = 0; l < 32; ++l) Add(*d, Invite(l, l), false);
  std::vector<std::uint8_t> payload(160, 0x2A);
  std::uint16_t seq = 0;
  std::uint32_t stamp = 0;
  std::uint64_t blocks = 0;
  const std::uint64_t a0 = gAllocations.load();
  for (auto _ : state) {
    for (std::uint8_t l = 0; l < 32; ++l) {
      if (d->RTPCheckSync(payload.data(), 160, l, pay, seq, stamp, 0x1000u + l, false))
        for (++blocks; d->RTPNextBlock(l);) ++blocks;
      if (d->RTPCheckSync(payload.data(), 160, l, pay, seq, stamp + 80, 0x2000u + l, true))
        for (++blocks; d->RTPNextBlock(l);) ++blocks;
      d->ClrDispCod(kSipDispCallStart);
    }
    ++seq;
    stamp += 160;
  }
  const double items = double(state.iterations()) * 64;
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
  state.counters["allocs_per_item"] = double(gAllocations.load() - a0) / items;
  state.counters["blocks"] = double(blocks);
  ClearChannelState();
}
BENCHMARK(BM_RtpCheckSync)->Arg(kRtpPayloadALaw)->Arg(kRtpPayloadMuLaw);

// Both directions of each call on one port: the unit hands both streams over under one code and
// the SSRC tells them apart.
void BM_RtpSharedPort(benchmark::State& state) {
  auto d = Unit();
  for (int l = 0; l < 32; ++l) Add(*d, Invite(l, l), false);
  std::vector<std::uint8_t> payload(160, 0x2A);
  std::uint16_t seq = 0;
  std::uint32_t stamp = 0;
  std::uint64_t blocks = 0;
  const std::uint64_t a0 = gAllocations.load();
  for (auto _ : state) {
    for (std::uint8_t l = 0; l < 32; ++l) {
      for (std::uint32_t ssrc : {0x1000u + l, 0x2000u + l})
        if (d->RTPCheckSync(payload.data(), 160, l, kRtpPayloadALaw, seq, stamp + ssrc % 7, ssrc, false))
          for (++blocks; d->RTPNextBlock(l);) ++blocks;
      d->ClrDispCod(kSipDispCallStart);
    }
    ++seq;
    stamp += 160;
  }
  const double items = double(state.iterations()) * 64;
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
  state.counters["allocs_per_item"] = double(gAllocations.load() - a0) / items;
  state.counters["blocks"] = double(blocks);
  ClearChannelState();
}
BENCHMARK(BM_RtpSharedPort);

// The SIP messages of calls: INVITE (line by user id), 180, 200 with the second port, ACK and BYE,
// each a few hundred bytes.
void BM_AddData(benchmark::State& state) {
  auto d = Unit();
  std::vector<std::string> msgs;
  for (int l = 0; l < 32; ++l) {
    const std::string inv = Invite(l, 1000 + l);
    msgs.push_back(inv);
    std::string ringing = inv;
    ringing.replace(0, inv.find("\r\n"), "SIP/2.0 180 Ringing");
    msgs.push_back(ringing);
    std::string ok = inv;
    ok.replace(0, inv.find("\r\n"), "SIP/2.0 200 OK");
    ok.replace(ok.find("m=audio 2"), 9, "m=audio 3");
    msgs.push_back(ok);
    std::string ack = inv.substr(0, inv.find("\r\n\r\n") + 4);
    ack.replace(0, 6, "ACK");
    msgs.push_back(ack);
    std::string bye = ack;
    bye.replace(0, 3, "BYE");
    msgs.push_back(bye);
  }
  std::size_t k = 0;
  std::uint64_t bytes = 0;
  const std::uint64_t a0 = gAllocations.load();
  for (auto _ : state) {
    const std::string& m = msgs[k];
    Add(*d, m, (k & 1) != 0);
    bytes += m.size();
    if (++k == msgs.size()) k = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["allocs_per_item"] = double(gAllocations.load() - a0) / double(state.iterations());
  ClearChannelState();
}
BENCHMARK(BM_AddData);

}  // namespace
