#pragma once
// Calls that a simulated K6 unit carries again and again, one period after another from the unit's
// start (the origin of its audio sources' loops too, so a WAV source one period long plays its
// call in step with these): a SIP call of a recorded phone with its RTP both ways, as the unit
// copies them from the phones' LAN (and their raw frames while the server asks for them), and an
// ISDN call on a basic-rate line, its Q.931 messages on the D-channel and its audio on the
// B-channel's recording channel.
//
// The SIP messages have the shapes of the kept SIPp calls (k6/testdata/sip_calls.py): INVITE with
// SDP, 100 Trying, 180 Ringing, 200 OK with SDP, ACK, then BYE and its 200 OK. Written from the
// protocols' descriptions, sharing no code with the server's decoders.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/K6Sim.h"

namespace orv::peers {

// The recorded phone (its user calls out) and the party it calls, on the phones' LAN.
struct K6SimSipCall {
  std::string user;          // the recorded phone's user, at 127.0.0.1
  std::string number;        // the number it calls, answered at 127.0.0.2
  std::uint32_t talkMs = 3000;
  std::uint32_t atMs = 0;    // into each period
};

// An incoming call on a basic-rate line: SETUP from the network on B1, answered by the terminal.
struct K6SimIsdnCall {
  std::uint8_t dChannel = 16;  // the unit channel whose D-channel frames carry it (B1 records there)
  std::string calling;         // the caller's number
  std::string called;          // the line's number (MSN)
  std::uint32_t talkMs = 3000;
  std::uint32_t atMs = 0;
};

class K6SimCallLoop {
 public:
  K6SimCallLoop(K6Sim& sim, std::uint32_t periodMs) : sim_(sim), periodMs_(periodMs) {}
  ~K6SimCallLoop() { Stop(); }
  K6SimCallLoop(const K6SimCallLoop&) = delete;
  K6SimCallLoop& operator=(const K6SimCallLoop&) = delete;

  void Add(const K6SimSipCall& call) { sip_.push_back(call); }
  void Add(const K6SimIsdnCall& call) { isdn_.push_back(call); }
  // One thread per call; the unit must have been started.
  void Start();
  void Stop();
  // Calls played to their end so far.
  int SipCallsDone() const { return sipDone_; }
  int IsdnCallsDone() const { return isdnDone_; }

 private:
  void RunSip(const K6SimSipCall& call);
  void RunIsdn(const K6SimIsdnCall& call);
  // Sleeps until the steady clock reads ms; false when stopped meanwhile.
  bool SleepUntil(std::uint64_t ms) const;

  K6Sim& sim_;
  std::uint32_t periodMs_;
  std::vector<K6SimSipCall> sip_;
  std::vector<K6SimIsdnCall> isdn_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sipDone_{0}, isdnDone_{0};
};

// The messages of one SIP call, text as it goes on the wire (CR LF line ends).
struct K6SimSipDialog {
  std::string phone = "127.0.0.1", other = "127.0.0.2";
  std::string user, number, callId;
  std::uint16_t phoneRtp = 0, otherRtp = 0;
  std::string Invite() const;
  std::string Response(int code) const;  // 100, 180, 200 (with SDP)
  std::string Ack() const;
  std::string Bye() const;
  std::string ByeOk() const;

 private:
  std::string Request(const char* method) const;
  // The headers every message of the dialog carries; the To tag once the other side answered.
  std::string Headers(const char* branch, bool toTag, const char* cseq) const;
};

// The Q.931 messages of the incoming call, each in a LAPD I frame of TEI 64 (address, control,
// message; no frame check sequence, as the unit hands frames over). fromNetwork tells the frame's
// direction.
struct K6SimIsdnFrame {
  std::vector<std::uint8_t> bytes;
  bool fromNetwork;
};
std::vector<K6SimIsdnFrame> K6SimIsdnSetup(const K6SimIsdnCall& call, std::uint8_t crv);
std::vector<K6SimIsdnFrame> K6SimIsdnRelease(std::uint8_t crv);

}  // namespace orv::peers
