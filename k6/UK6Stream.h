#pragma once
// The K6 command stream: framing of commands into the output ring, and the reply decoder that
// splits the unit's byte stream into frames, envelopes of sub-streams and per-channel audio.
// Nothing here owns a thread or a port: bytes go in, frames and audio blocks come out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "k6/UK6Conf.h"
#include "platform/Mutex.h"

namespace orv {

inline constexpr std::uint8_t kK6Start = 0xD5;
inline constexpr std::uint8_t kK6Envelope = 0xF0;
inline constexpr std::size_t kK6MaxData = 2048;       // largest payload of any code
inline constexpr std::size_t kK6FrameBuf = 4096;      // local framing buffer
inline constexpr std::size_t kK6AudioBlock = 256;     // audio is handed on in blocks of this size
inline constexpr std::uint32_t kK6OutRingSize = 65536;

// Progress bits of TRoDec::roState.
inline constexpr std::uint8_t kRoStart = 1;
inline constexpr std::uint8_t kRoMaskHigh = 2;
inline constexpr std::uint8_t kRoMaskLow = 4;
inline constexpr std::uint8_t kRoCode = 8;
inline constexpr std::uint8_t kRoChan = 16;
inline constexpr std::uint8_t kRoCount = 32;
inline constexpr std::uint8_t kRoCountHigh = 64;
inline constexpr std::uint8_t kRoCountLow = 128;
inline constexpr std::uint8_t kRoDataPhase = kRoCount | kRoCountHigh | kRoCountLow;

// One reply decoder: the main stream has one, and each sub-stream 0-7 its own, whose state
// survives from one envelope to the next.
struct TRoDec {
  std::uint8_t roState = 0;
  std::uint16_t roAssig = 0;  // mask of the current frame, 0 = command or reply frame
  std::uint8_t roRozk = 0;    // code
  std::uint8_t roChan = 0;    // channel, low 5 bits
  std::uint16_t roCount = 0;  // data length
  std::uint16_t roLen = 0;    // data bytes still to come
  std::uint16_t roIdx = 0;    // next free position in roData
  std::uint8_t roFrame = 0;   // set bits of roAssig
  std::uint8_t roSlot = 0;    // position in roCross
  std::uint8_t roCross[16] = {};
  // Set while the data of a frame that cannot be kept (longer than roData, or an envelope for a
  // stream beyond 7) is being passed over; such a frame is dropped at its end.
  bool roSkip = false;
  std::uint8_t roData[kK6MaxData] = {};
};

// Clears the state fields and roCross; roData keeps its bytes.
void ResetReplyDecoder(TRoDec& d);
// Set bits of a 16-bit mask.
int CountMaskMatches(std::uint16_t mask);

// Frames one command for stream Stream into out (kK6FrameBuf bytes) and returns its length;
// 0 when nothing is to be sent: a card whose command protocol is neither 0 nor 8, or a frame that
// does not fit the framing buffer.
std::size_t FrameK6Command(std::uint8_t Stream, std::uint8_t Rozk, std::uint8_t Chan,
                           std::uint16_t Count, const std::uint8_t* Data, std::uint8_t ouProt,
                           std::uint8_t* out);
// The envelope header of SendData (0xD5, 0xF0, stream, count); returns its length, 4 or 6.
std::size_t FrameK6DataHeader(std::uint8_t Stream, std::uint16_t Count, std::uint8_t out[6]);

// The output ring: the command stream waiting to go out. Every call needs CriticTx held.
class TK6OutRing {
 public:
  TK6OutRing() : BufOut(std::make_unique<std::uint8_t[]>(kK6OutRingSize)) {}
  Mutex CriticTx{lock_ranks::kK6StreamTx};

  // Appends Size bytes; false with nothing written when the ring would pass 65,535 bytes.
  bool InsertCommand(const std::uint8_t* Comm, std::uint16_t Size) REQUIRES(CriticTx);
  bool InsertData(const std::uint8_t* Data, std::uint16_t Size) REQUIRES(CriticTx) {
    return InsertCommand(Data, Size);
  }
  // Moves up to max bytes, never past the ring's end, from the read side into out.
  std::uint32_t TakeChunk(std::uint8_t* out, std::uint32_t max) REQUIRES(CriticTx);
  void Reset() REQUIRES(CriticTx);
  std::uint32_t Count() const REQUIRES(CriticTx) { return BufOutCn; }

 private:
  std::unique_ptr<std::uint8_t[]> BufOut GUARDED_BY(CriticTx);
  std::uint16_t BufOutWr GUARDED_BY(CriticTx) = 0;
  std::uint16_t BufOutRd GUARDED_BY(CriticTx) = 0;
  std::uint32_t BufOutCn GUARDED_BY(CriticTx) = 0;
  std::uint32_t BufOutLen GUARDED_BY(CriticTx) = 0;
};

// What the decoder hands on.
class TK6ReplySink {
 public:
  virtual ~TK6ReplySink() = default;
  // A complete command or reply frame (never an envelope of the main stream); b is 1 for a frame
  // out of an envelope, c the stream number (255 for the main stream).
  virtual void DispatchReply(const TRoDec& d, std::uint8_t b, std::uint8_t c) = 0;
  // A full 256-byte audio block of unit channel u.
  virtual void AudioBlock(std::uint8_t u, const std::uint8_t* block) = 0;
};

// The reply decoder of one link: the main stream, the envelopes, the sub-streams of the five card
// slots and the system, and the audio slots.
class TK6StreamDecoder {
 public:
  explicit TK6StreamDecoder(TK6ReplySink& sink);
  TK6StreamDecoder(const TK6StreamDecoder&) = delete;
  TK6StreamDecoder& operator=(const TK6StreamDecoder&) = delete;

  // The framing of the unit's card slots (reply protocols and first channels).
  void SetLayout(const TInstConf& conf);
  // Main decoder, and for sub-streams 0-4 and 7 the fill count and decoder; sub-stream 7 is
  // decoded as protocol 0 from then on. Sub-streams 5 and 6 keep their state.
  void ResetProtocols();
  // Every channel's audio block emptied.
  void ResetAudioBufs();
  // Decodes bytes of the main stream.
  void DecodeMain(const std::uint8_t* data, std::size_t len);

  const TRoDec& MainDecoder() const { return roDec; }
  const TRoDec& SubDecoder(int s) const { return roSubDec[s & 7]; }
  std::uint16_t AudioFill(std::uint8_t u) const { return BufSlotsCnt[u]; }

 private:
  void DecodeStream(const std::uint8_t* Data, std::size_t Len, TRoDec& d, std::uint8_t p,
                    std::uint8_t b, std::uint8_t c);
  void DecodeByte(std::uint8_t x, TRoDec& d, std::uint8_t p, std::uint8_t b, std::uint8_t c);
  void StartFrame(TRoDec& d, std::uint8_t p);
  void BeginData(TRoDec& d, std::uint8_t b);
  void CompleteFrame(TRoDec& d, std::uint8_t b, std::uint8_t c);

  TK6ReplySink& sink_;
  std::uint8_t roSubProt[kSubStreams] = {};
  std::uint8_t chCardStr[kSubStreams] = {};
  TRoDec roDec;
  TRoDec roSubDec[kSubStreams];
  std::unique_ptr<std::uint8_t[]> roSubBuf;  // 8 x 65,536
  std::uint16_t roSubLen[kSubStreams] = {};
  std::unique_ptr<std::uint8_t[]> BufSlots;  // 256 x 256
  std::uint16_t BufSlotsCnt[256] = {};
};

}  // namespace orv
