#pragma once
// What the K6 link asks of a unit's SIP decoder: it hands it the SIP and RTP packets the unit
// copies to the server, and acts on the dispatch codes it raises (capture ports, call start and
// end). The decoder itself is TSIPDecod (k6/USIPDecod.h); tests put a scripted one in its place.
#include <cstdint>

namespace orv {

// Bits of GetDispCod.
inline constexpr std::uint8_t kSipDispRtpPort1 = 1;
inline constexpr std::uint8_t kSipDispRtpPort2 = 2;
inline constexpr std::uint8_t kSipDispCallEnd = 4;
inline constexpr std::uint8_t kSipDispCallStart = 8;
// The VoIP lines a decoder keeps calls on (0 to kSipLines - 1).
inline constexpr std::uint8_t kSipLines = 32;
inline constexpr std::uint16_t kSipMaxPacket = 2047;
inline constexpr std::uint32_t kSipAudioBlock = 4096;

// The fixed RTP header and what follows it, as the unit copies a datagram.
struct TRtpHeader {
  std::uint8_t Pay = 0;        // second byte: payload type with the marker bit
  std::uint16_t Sequ = 0;
  std::uint32_t Stamp = 0;
  std::uint32_t Ssrc = 0;
  std::uint16_t PayloadAt = 0;   // payload offset (after CSRCs and header extension)
  std::uint16_t PayloadLen = 0;  // payload length (without padding)
};
// Reads the header of an RTP datagram of n bytes. False for what is no audio RTP: shorter than
// its header, another version than 2 (ZRTP, STUN, T.38 UDPTL, keep-alive probes), RTCP sharing
// the port, a header extension or padding that runs past the datagram.
bool ReadRtpHeader(const std::uint8_t* data, std::uint16_t n, TRtpHeader& h);

class TSIPDecodIf {
 public:
  virtual ~TSIPDecodIf() = default;
  virtual bool AddData(const std::uint8_t* data, std::uint16_t max, std::uint16_t len, bool RxTx) = 0;
  virtual bool RTPAddLostInfo(const std::uint8_t* data, std::uint16_t max, std::uint16_t len,
                              bool RxTx) = 0;
  virtual bool RTPCheckSync(const std::uint8_t* payload, std::uint16_t len, std::uint8_t chan,
                            std::uint8_t Pay, std::uint16_t Sequ, std::uint32_t Stamp, std::uint32_t Ssrc,
                            bool RxTx) = 0;
  // After RTPCheckSync returned true (a gap in the stream releases several blocks) or after
  // RTPFlush: the length of the next block ready in Sumas(line), 0 when none is. Called until 0.
  virtual std::uint16_t RTPNextBlock(std::uint8_t line) = 0;
  // Before a call's line is cleared: what its window still holds is released through
  // RTPNextBlock, the last block as long as the audio reaches.
  virtual void RTPFlush(std::uint8_t line) = 0;
  virtual std::uint8_t GetDispCod() = 0;
  virtual void ClrDispCod(std::uint8_t bits) = 0;
  virtual std::uint8_t GetDispChan() = 0;
  virtual std::uint16_t GetDispRTPPort() = 0;
  virtual std::uint16_t GetDispRTPRxPort() = 0;
  virtual std::uint16_t GetDispRTPTxPort() = 0;
  virtual bool GetCallActivity(std::uint8_t line) = 0;
  virtual void SIPClear(std::uint8_t line) = 0;
  // The mixed call audio of a line, kSipAudioBlock bytes; nullptr for a line it does not have.
  virtual const std::uint8_t* Sumas(std::uint8_t line) = 0;
  // True when a call's time-out has passed.
  virtual bool Temporary() = 0;
  // Milliseconds until Temporary can first give true (0: it may now). By default 1: a decoder
  // that cannot say is asked on every pass, a millisecond apart.
  virtual std::uint32_t MsUntilTimeOut() { return 1; }
  // True when SIP data was received (sent) within the last 5 minutes; read on the link's thread.
  virtual bool CheckSipRxFolow() const = 0;
  virtual bool CheckSipTxFolow() const = 0;
};

}  // namespace orv
