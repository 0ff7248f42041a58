/*
 * Plays timed SIP and ISDN calls into a simulated unit, building each message and audio packet
 * itself. Start gives every added call its own thread, which works out its next moment from the
 * unit's start, sleeps until then, sends the messages in protocol order and counts the call once
 * it reaches the end. A SIP call hands the same bytes over twice, as the unit's copy and as a raw
 * LAN frame; an ISDN call sends signalling alone. The threads share the unit, the stop flag and
 * the counters, so the unit must live until Stop has joined them.
 */
#include "tests/peers/K6SimCalls.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orv::peers {
namespace {

std::uint64_t NowMs() { return K6SimNowMs(); }

constexpr std::uint16_t kSipPort = 5060;
constexpr std::uint32_t kPhoneIp = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kOtherIp = 0x7F000002;  // 127.0.0.2
constexpr std::uint32_t kPacketMs = 20;
constexpr std::size_t kPacketSamples = 160;
constexpr std::uint8_t kPcma = 8;
// A call waits this long for the server to name an audio port before its RTP goes anyway (then
// as unassigned RTP, which the server makes a lost call of).
constexpr int kPortWaitMs = 2000;
// A call whose moment passed by more than this (a stalled machine) waits for the next period.
constexpr std::uint64_t kLateMs = 500;

// Offers payload type 8 alone, the number RtpStream writes into its packets, so the two must
// change together.
std::string Sdp(const std::string& ip, std::uint16_t port) {
  return "v=0\r\no=- 1 1 IN IP4 " + ip + "\r\ns=-\r\nc=IN IP4 " + ip + "\r\nt=0 0\r\nm=audio " +
         std::to_string(port) + " RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";
}

std::string WithBody(std::string head, const std::string& body) {
  // Content-Length must match the body's byte count, and the blank line ends the headers. Without
  // a body the length is still given, as 0, but no type.
  if (body.empty()) return head + "Content-Length: 0\r\n\r\n";
  return head + "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// One direction of the call's audio: an RTP stream of PCMA packets of a steady tone.
class RtpStream {
 public:
  // The sequence starts at the low 16 bits of the SSRC: 0x11110003 starts at 3.
  RtpStream(double hz, std::uint32_t ssrc) : hz_(hz), ssrc_(ssrc), seq_(static_cast<std::uint16_t>(ssrc)) {}
  std::vector<std::uint8_t> Next() {
    // RTP version 2 with no extras. The marker bit is set on the first packet alone, so the second
    // byte is 0x88 once and 0x08 from then on.
    std::vector<std::uint8_t> p{0x80, static_cast<std::uint8_t>((first_ ? 0x80 : 0) | kPcma)};
    first_ = false;
    // Appends the high byte first, as RTP wants: put(0x1234, 2) gives 0x12, 0x34.
    auto put = [&p](std::uint32_t v, int bytes) {
      for (int b = bytes - 1; b >= 0; --b) p.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    };
    put(seq_++, 2);
    put(stamp_, 4);
    put(ssrc_, 4);
    for (std::size_t k = 0; k < kPacketSamples; ++k) {
      p.push_back(K6SimALaw(static_cast<std::int16_t>(6000 * std::sin(phase_))));
      // The phase lives on between packets, so the tone has no click where they meet. At 440 Hz a
      // sample adds about 0.346.
      phase_ += 2 * M_PI * hz_ / 8000.0;
      if (phase_ > 2 * M_PI) phase_ -= 2 * M_PI;
    }
    // The timestamp counts samples, not packets: 0, 160, 320, which is 20 ms a step at 8 kHz.
    stamp_ += kPacketSamples;
    return p;
  }

 private:
  double hz_, phase_ = 0;
  std::uint32_t ssrc_, stamp_ = 0;
  std::uint16_t seq_;
  bool first_ = true;
};

// A LAPD I frame of TEI 64: address (SAPI 0; C/R set for the network's commands), control with
// the sender's send and receive numbers, the message.
K6SimIsdnFrame IFrame(bool fromNetwork, std::uint8_t ns, std::uint8_t nr,
                      std::vector<std::uint8_t> message) {
  constexpr std::uint8_t kTei = 64;
  std::vector<std::uint8_t> f{static_cast<std::uint8_t>(fromNetwork ? 0x02 : 0x00),
                              static_cast<std::uint8_t>(kTei << 1 | 1),
                              static_cast<std::uint8_t>(ns << 1), static_cast<std::uint8_t>(nr << 1)};
  f.insert(f.end(), message.begin(), message.end());
  return {std::move(f), fromNetwork};
}

// A party number element (calling 0x6C, called 0x70): type unknown, ISDN plan, the digits.
void PutNumber(std::vector<std::uint8_t>& m, std::uint8_t element, const std::string& digits) {
  m.push_back(element);
  // The length includes the type and plan byte that follows: three digits give 4.
  m.push_back(static_cast<std::uint8_t>(1 + digits.size()));
  m.push_back(0x81);
  m.insert(m.end(), digits.begin(), digits.end());
}

}  // namespace

std::string K6SimSipDialog::Headers(const char* branch, bool toTag, const char* cseq) const {
  // Requests and responses share these lines, so From stays the phone even in what the other side
  // sends. The INVITE and its responses use branch 1; ACK to a 200 and BYE are transactions of
  // their own and take 2 and 3. ACK repeats the INVITE's CSeq number, BYE counts on.
  return "Via: SIP/2.0/UDP " + phone + ":5060;branch=z9hG4bK-" + callId + "-" + branch + "\r\n"
         "From: \"" + user + "\" <sip:" + user + "@" + phone + ":5060>;tag=" + callId + "-a\r\n"
         "To: <sip:" + number + "@" + other + ":5060>" + (toTag ? ";tag=" + callId + "-b" : "") + "\r\n"
         "Call-ID: " + callId + "@" + phone + "\r\n"
         "CSeq: " + cseq + "\r\n";
}

std::string K6SimSipDialog::Request(const char* method) const {
  return std::string(method) + " sip:" + number + "@" + other + ":5060 SIP/2.0\r\n";
}

std::string K6SimSipDialog::Invite() const {
  return WithBody(Request("INVITE") + Headers("1", false, "1 INVITE") + "Contact: <sip:" + user + "@" +
                      phone + ":5060>\r\nMax-Forwards: 70\r\n",
                  Sdp(phone, phoneRtp));
}

std::string K6SimSipDialog::Response(int code) const {
  const char* reason = code == 100 ? "Trying" : code == 180 ? "Ringing" : "OK";
  // 100 Trying comes before the called side has answered, hence no To tag; 180 and 200 carry it.
  // The audio port is named in the 200 alone.
  return WithBody("SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n" +
                      Headers("1", code != 100, "1 INVITE") + "Contact: <sip:" + number + "@" + other +
                      ":5060>\r\n",
                  code == 200 ? Sdp(other, otherRtp) : "");
}

std::string K6SimSipDialog::Ack() const {
  return WithBody(Request("ACK") + Headers("2", true, "1 ACK") + "Max-Forwards: 70\r\n", "");
}

std::string K6SimSipDialog::Bye() const {
  return WithBody(Request("BYE") + Headers("3", true, "2 BYE") + "Max-Forwards: 70\r\n", "");
}

std::string K6SimSipDialog::ByeOk() const {
  return WithBody("SIP/2.0 200 OK\r\n" + Headers("3", true, "2 BYE"), "");
}

std::vector<K6SimIsdnFrame> K6SimIsdnSetup(const K6SimIsdnCall& call, std::uint8_t crv) {
  // The top bit of the call reference tells who assigned it: clear from the network, which began
  // the call, set from the terminal. A crv of 5 goes out as 0x05 and comes back as 0x85.
  const auto mine = static_cast<std::uint8_t>(crv & 0x7F), theirs = static_cast<std::uint8_t>(mine | 0x80);
  std::vector<std::uint8_t> setup{0x08, 0x01, mine, 0x05,
                                  0x04, 0x03, 0x80, 0x90, 0xA3,  // bearer: speech, A-law
                                  0x18, 0x01, 0x89};             // channel: B1, exclusive
  PutNumber(setup, 0x6C, call.calling);
  PutNumber(setup, 0x70, call.called);
  // Each side numbers its own frames and acknowledges the next one it expects: after ALERTING and
  // CONNECT (0 and 1) the network answers with nr 2. K6SimIsdnRelease carries these counts on from
  // 2.
  return {IFrame(true, 0, 0, setup),
          IFrame(false, 0, 1, {0x08, 0x01, theirs, 0x01}),   // ALERTING
          IFrame(false, 1, 1, {0x08, 0x01, theirs, 0x07}),   // CONNECT
          IFrame(true, 1, 2, {0x08, 0x01, mine, 0x0F})};     // CONNECT ACKNOWLEDGE
}

std::vector<K6SimIsdnFrame> K6SimIsdnRelease(std::uint8_t crv) {
  const auto mine = static_cast<std::uint8_t>(crv & 0x7F), theirs = static_cast<std::uint8_t>(mine | 0x80);
  return {IFrame(false, 2, 2, {0x08, 0x01, theirs, 0x45, 0x08, 0x02, 0x80, 0x90}),  // DISCONNECT
          IFrame(true, 2, 3, {0x08, 0x01, mine, 0x4D}),                              // RELEASE
          IFrame(false, 3, 3, {0x08, 0x01, theirs, 0x5A})};                          // RELEASE COMPLETE
}

void K6SimCallLoop::Start() {
  stop_ = false;
  // The thread keeps a copy of the call, so it doesn't depend on the vector's storage. A call
  // added after Start gets no thread until the next Start.
  for (const K6SimSipCall& c : sip_) threads_.emplace_back([this, c] { RunSip(c); });
  for (const K6SimIsdnCall& c : isdn_) threads_.emplace_back([this, c] { RunIsdn(c); });
}

void K6SimCallLoop::Stop() {
  // The flag goes up before the joins, or the threads would play on and the joins would never
  // return.
  stop_ = true;
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

bool K6SimCallLoop::SleepUntil(std::uint64_t ms) const {
  while (!stop_) {
    const std::uint64_t now = NowMs();
    if (now >= ms) return true;
    // Sleeps in slices of at most 50 ms so that a stop is noticed soon, even when the next call is
    // minutes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(ms - now, 50)));
  }
  return false;
}

void K6SimCallLoop::RunSip(const K6SimSipCall& call) {
  for (std::uint64_t k = 0; !stop_; ++k) {
    // Counted from the unit's start rather than from the last call, so delays don't add up. With a
    // period of 10000 and atMs 1500, turn 2 begins at 21500.
    const std::uint64_t start = sim_.StartMs() + k * periodMs_ + call.atMs;
    // A call that outlasts its period lands here too: the missed turns are skipped without
    // sleeping until one is still ahead.
    if (NowMs() > start + kLateMs) continue;
    if (!SleepUntil(start)) return;
    K6SimSipDialog d;
    d.user = call.user;
    d.number = call.number;
    d.callId = "sim-" + call.user + "-" + std::to_string(k);
    // Even ports, as is usual for RTP, from 40000 to 41998; turn 1000 uses 40000 again.
    d.phoneRtp = static_cast<std::uint16_t>(40000 + 2 * (k % 1000));
    d.otherRtp = static_cast<std::uint16_t>(50000 + 2 * (k % 1000));
    auto sip = [&](const std::string& text, bool fromPhone) {
      const auto bytes = Bytes(text);
      sim_.SendSip(bytes, fromPhone);
      (void)sim_.SendLanFrame(fromPhone ? kPhoneIp : kOtherIp, kSipPort, fromPhone ? kOtherIp : kPhoneIp,
                              kSipPort, bytes, fromPhone);
    };
    sip(d.Invite(), true);
    (void)sim_.WaitForRtpPort(d.phoneRtp, kPortWaitMs);
    sip(d.Response(100), false);
    sip(d.Response(180), false);
    sip(d.Response(200), false);
    (void)sim_.WaitForRtpPort(d.otherRtp, kPortWaitMs);
    sip(d.Ack(), true);
    // The turn number makes each call's SSRC differ from the one before, and the two directions
    // have separate ranges.
    RtpStream fromPhone(440, 0x11110000u + static_cast<std::uint32_t>(k)),
        fromOther(660, 0x22220000u + static_cast<std::uint32_t>(k));
    const std::uint64_t talk = NowMs();
    for (std::uint32_t t = 0; t < call.talkMs; t += kPacketMs) {
      // Each packet is due at a fixed distance from the start of the talk, so send times don't
      // drift. 3000 ms make 150 packets each way. A stop here leaves the call without BYE and
      // uncounted.
      if (!SleepUntil(talk + t)) return;
      const auto up = fromPhone.Next(), down = fromOther.Next();
      sim_.SendRtp(kPhoneIp, d.phoneRtp, kOtherIp, d.otherRtp, up);
      (void)sim_.SendLanFrame(kPhoneIp, d.phoneRtp, kOtherIp, d.otherRtp, up, true);
      sim_.SendRtp(kOtherIp, d.otherRtp, kPhoneIp, d.phoneRtp, down);
      (void)sim_.SendLanFrame(kOtherIp, d.otherRtp, kPhoneIp, d.phoneRtp, down, false);
    }
    sip(d.Bye(), true);
    sip(d.ByeOk(), false);
    ++sipDone_;
  }
}

void K6SimCallLoop::RunIsdn(const K6SimIsdnCall& call) {
  for (std::uint64_t k = 0; !stop_; ++k) {
    const std::uint64_t start = sim_.StartMs() + k * periodMs_ + call.atMs;
    if (NowMs() > start + kLateMs) continue;
    if (!SleepUntil(start)) return;
    // Runs from 1 to 127 and round again, never 0, which Q.931 keeps for the global call
    // reference.
    const auto crv = static_cast<std::uint8_t>(k % 127 + 1);
    for (const K6SimIsdnFrame& f : K6SimIsdnSetup(call, crv))
      sim_.SendDChannel(call.dChannel, f.bytes, !f.fromNetwork);
    // No audio is sent here: what is heard meanwhile comes from the channel's own source.
    if (!SleepUntil(NowMs() + call.talkMs)) return;
    for (const K6SimIsdnFrame& f : K6SimIsdnRelease(crv))
      sim_.SendDChannel(call.dChannel, f.bytes, !f.fromNetwork);
    ++isdnDone_;
  }
}

}  // namespace orv::peers
