#include "k6/UK6Stream.h"

#include <algorithm>
#include <cstring>

namespace orv {
namespace {

constexpr std::uint32_t kSubBufSize = 65536;

// Writes a count: one byte below 255, else 255 and the 16-bit value high byte first.
std::size_t PutCount(std::uint8_t* out, std::uint32_t n) {
  if (n < 255) {
    out[0] = static_cast<std::uint8_t>(n);
    return 1;
  }
  out[0] = 255;
  out[1] = static_cast<std::uint8_t>(n >> 8);
  out[2] = static_cast<std::uint8_t>(n);
  return 3;
}

constexpr std::uint16_t kSingleBits[16] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020,
                                           0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800,
                                           0x1000, 0x2000, 0x4000, 0x8000};

}  // namespace

void ResetReplyDecoder(TRoDec& d) {
  d.roState = 0;
  d.roAssig = 0;
  d.roRozk = 0;
  d.roChan = 0;
  d.roCount = 0;
  d.roLen = 0;
  d.roIdx = 0;
  d.roFrame = 0;
  d.roSlot = 0;
  d.roSkip = false;
  std::memset(d.roCross, 0, sizeof d.roCross);
}

int CountMaskMatches(std::uint16_t mask) {
  int n = 0;
  for (std::uint16_t bit : kSingleBits)
    if (mask & bit) ++n;
  return n;
}

std::size_t FrameK6Command(std::uint8_t Stream, std::uint8_t Rozk, std::uint8_t Chan,
                           std::uint16_t Count, const std::uint8_t* Data, std::uint8_t ouProt,
                           std::uint8_t* out) {
  const std::uint32_t n = Count;
  const std::uint32_t countLen = n < 255 ? 1 : 3;
  std::size_t pos = 0;
  if (Stream >= kSystemStream) {
    if (3 + countLen + n > kK6FrameBuf) return 0;
    out[pos++] = kK6Start;
    out[pos++] = Rozk;
    out[pos++] = Chan;
  } else {
    if (ouProt != 0 && ouProt != 8) return 0;
    const std::uint32_t mask = ouProt == 8 ? 1 : 0;
    const std::uint32_t inner = 3 + mask + countLen + n;
    const std::uint32_t outerCount = inner < 255 ? 1 : 3;
    if (3 + outerCount + inner > kK6FrameBuf) return 0;
    out[pos++] = kK6Start;
    out[pos++] = kK6Envelope;
    out[pos++] = Stream;
    pos += PutCount(out + pos, inner);
    out[pos++] = kK6Start;
    if (mask) out[pos++] = 0;
    out[pos++] = Rozk;
    out[pos++] = Chan;
  }
  pos += PutCount(out + pos, n);
  if (n) std::memcpy(out + pos, Data, n);
  return pos + n;
}

std::size_t FrameK6DataHeader(std::uint8_t Stream, std::uint16_t Count, std::uint8_t out[6]) {
  out[0] = kK6Start;
  out[1] = kK6Envelope;
  out[2] = Stream;
  return 3 + PutCount(out + 3, Count);
}

bool TK6OutRing::InsertCommand(const std::uint8_t* Comm, std::uint16_t Size) {
  if (BufOutCn + Size + 1u > kK6OutRingSize) return false;
  std::uint32_t left = Size;
  while (left) {
    const std::uint32_t run = std::min<std::uint32_t>(left, kK6OutRingSize - BufOutWr);
    std::memcpy(BufOut.get() + BufOutWr, Comm, run);
    Comm += run;
    left -= run;
    BufOutWr = static_cast<std::uint16_t>(BufOutWr + run);  // wraps at 65,536
  }
  BufOutCn += Size;
  return true;
}

std::uint32_t TK6OutRing::TakeChunk(std::uint8_t* out, std::uint32_t max) {
  BufOutLen = BufOutCn;
  const std::uint32_t n = std::min({max, BufOutCn, kK6OutRingSize - BufOutRd});
  if (n) std::memcpy(out, BufOut.get() + BufOutRd, n);
  BufOutRd = static_cast<std::uint16_t>(BufOutRd + n);
  BufOutCn -= n;
  return n;
}

void TK6OutRing::Reset() {
  BufOutWr = BufOutRd = 0;
  BufOutCn = BufOutLen = 0;
}

TK6StreamDecoder::TK6StreamDecoder(TK6ReplySink& sink)
    : sink_(sink),
      roSubBuf(std::make_unique<std::uint8_t[]>(kSubStreams * kSubBufSize)),
      BufSlots(std::make_unique<std::uint8_t[]>(256 * kK6AudioBlock)) {}

void TK6StreamDecoder::SetLayout(const TInstConf& conf) {
  // A frame begun under another protocol means nothing under the new one.
  for (int s = 0; s < kSubStreams; ++s)
    if (s != kSystemReplyStream && conf.roSubProt[s] != roSubProt[s]) ResetReplyDecoder(roSubDec[s]);
  std::memcpy(roSubProt, conf.roSubProt, sizeof roSubProt);
  std::memcpy(chCardStr, conf.chCardStr, sizeof chCardStr);
  roSubProt[kSystemReplyStream] = 0;
}

void TK6StreamDecoder::ResetProtocols() {
  ResetReplyDecoder(roDec);
  for (int s : {0, 1, 2, 3, 4, 7}) {
    roSubLen[s] = 0;
    ResetReplyDecoder(roSubDec[s]);
  }
  roSubProt[kSystemReplyStream] = 0;
}

void TK6StreamDecoder::ResetAudioBufs() { std::memset(BufSlotsCnt, 0, sizeof BufSlotsCnt); }

void TK6StreamDecoder::DecodeMain(const std::uint8_t* data, std::size_t len) {
  DecodeStream(data, len, roDec, 0, 0, kMainStream);
}

void TK6StreamDecoder::DecodeStream(const std::uint8_t* Data, std::size_t Len, TRoDec& d,
                                    std::uint8_t p, std::uint8_t b, std::uint8_t c) {
  std::size_t i = 0;
  while (i < Len) {
    // In the data phase, all but a frame's last byte are copied as one block; the last byte goes
    // through DecodeByte so a frame completes in one place.
    if ((d.roState & kRoDataPhase) == kRoDataPhase && d.roLen >= 2) {
      const std::size_t n = std::min<std::size_t>(Len - i, d.roLen - 1u);
      if (!d.roSkip) {
        if (b == 0 && d.roRozk == kK6Envelope) {
          std::uint8_t* dst = roSubBuf.get() + std::size_t(d.roChan) * kSubBufSize;
          std::memcpy(dst + roSubLen[d.roChan], Data + i, n);
          roSubLen[d.roChan] = static_cast<std::uint16_t>(roSubLen[d.roChan] + n);
        } else {
          std::memcpy(d.roData + d.roIdx, Data + i, n);
          d.roIdx = static_cast<std::uint16_t>(d.roIdx + n);
        }
      }
      d.roLen = static_cast<std::uint16_t>(d.roLen - n);
      i += n;
      continue;
    }
    DecodeByte(Data[i++], d, p, b, c);
  }
}

void TK6StreamDecoder::StartFrame(TRoDec& d, std::uint8_t p) {
  switch (p) {
    case 0: d.roState = kRoStart | kRoMaskHigh | kRoMaskLow; break;
    case 8: d.roState = kRoStart | kRoMaskHigh; break;
    case 16: d.roState = kRoStart; break;
    default: return;  // no such protocol: the byte is ignored
  }
  d.roLen = 0;
  d.roAssig = 0;
  d.roFrame = 0;
  d.roSlot = 0;
  d.roSkip = false;
}

void TK6StreamDecoder::BeginData(TRoDec& d, std::uint8_t b) {
  d.roIdx = 0;
  // A frame that cannot be kept is passed over whole: longer than any code carries, or an
  // envelope naming a stream without a decoder.
  if (b == 0 && d.roRozk == kK6Envelope)
    d.roSkip = d.roChan >= kSubStreams;
  else
    d.roSkip = d.roCount > kK6MaxData;
}

void TK6StreamDecoder::CompleteFrame(TRoDec& d, std::uint8_t b, std::uint8_t c) {
  const bool keep = !d.roSkip;
  d.roState = 0;
  if (keep) {
    if (b == 0 && d.roRozk == kK6Envelope) {
      const std::uint8_t s = d.roChan;
      const std::uint16_t n = roSubLen[s];
      roSubLen[s] = 0;
      DecodeStream(roSubBuf.get() + std::size_t(s) * kSubBufSize, n, roSubDec[s], roSubProt[s], 1, s);
    } else {
      sink_.DispatchReply(d, b, c);
    }
  }
  d.roCount = 0;
  d.roSkip = false;
}

void TK6StreamDecoder::DecodeByte(std::uint8_t x, TRoDec& d, std::uint8_t p, std::uint8_t b,
                                  std::uint8_t c) {
  if ((d.roState & kRoStart) == 0) {
    if (x == kK6Start) StartFrame(d, p);
    return;
  }
  if ((d.roState & kRoMaskHigh) == 0) {
    d.roAssig = static_cast<std::uint16_t>(x << 8);
    d.roState |= kRoMaskHigh;
    return;
  }
  if ((d.roState & kRoMaskLow) == 0) {
    d.roAssig = static_cast<std::uint16_t>(d.roAssig | x);
    d.roState |= kRoMaskLow;
    d.roFrame = static_cast<std::uint8_t>(CountMaskMatches(d.roAssig));
    int k = 0;
    for (int bit = 0; bit < 16; ++bit)
      if (d.roAssig & kSingleBits[bit]) d.roCross[k++] = static_cast<std::uint8_t>(bit);
    d.roSlot = 0;
    return;
  }
  if (d.roAssig != 0) {
    if (x == kK6Start) {
      StartFrame(d, p);
      return;
    }
    const std::uint8_t u = static_cast<std::uint8_t>(chCardStr[c & 7] + d.roCross[d.roSlot]);
    std::uint8_t* block = BufSlots.get() + std::size_t(u) * kK6AudioBlock;
    block[BufSlotsCnt[u]++] = x;
    if (BufSlotsCnt[u] >= kK6AudioBlock) {
      BufSlotsCnt[u] = 0;
      sink_.AudioBlock(u, block);
    }
    if (++d.roSlot >= d.roFrame) d.roSlot = 0;
    return;
  }
  if ((d.roState & kRoCode) == 0) {
    d.roRozk = x;
    d.roState |= kRoCode;
    return;
  }
  if ((d.roState & kRoChan) == 0) {
    d.roChan = x & 0x1F;
    d.roState |= kRoChan;
    return;
  }
  if ((d.roState & kRoCount) == 0) {
    d.roLen = d.roCount = x;
    d.roIdx = 0;
    if (x == 0) {
      BeginData(d, b);
      CompleteFrame(d, b, c);
    } else if (x == 255) {
      d.roState |= kRoCount;
    } else {
      d.roState |= kRoDataPhase;
      BeginData(d, b);
    }
    return;
  }
  if ((d.roState & kRoCountHigh) == 0) {
    d.roLen = d.roCount = static_cast<std::uint16_t>(x << 8);
    d.roState |= kRoCountHigh;
    return;
  }
  if ((d.roState & kRoCountLow) == 0) {
    d.roLen = static_cast<std::uint16_t>(d.roLen | x);
    d.roCount = d.roLen;
    d.roState |= kRoCountLow;
    BeginData(d, b);
    // An escaped count of 0 (which no sender writes) ends the frame here rather than run the
    // count below zero.
    if (d.roLen == 0) CompleteFrame(d, b, c);
    return;
  }
  // Data byte.
  if (!d.roSkip) {
    if (b == 0 && d.roRozk == kK6Envelope) {
      const std::uint8_t s = d.roChan;
      if (roSubLen[s] < kSubBufSize - 1)
        roSubBuf[std::size_t(s) * kSubBufSize + roSubLen[s]++] = x;
    } else if (d.roIdx < kK6MaxData) {
      d.roData[d.roIdx++] = x;
    }
  }
  if (--d.roLen == 0) CompleteFrame(d, b, c);
}

}  // namespace orv
