#include "k5/UK5Frame.h"

#include <cstring>

namespace orv {

std::uint8_t K5FrameChecksum(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t sum = kK5ChecksumSeed;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return sum;
}

std::size_t BuildK5Frame(std::uint8_t cmd, std::uint8_t b1, const std::uint8_t* data,
                         std::uint8_t len, std::uint8_t seq, std::uint8_t* out) {
  out[0] = kK5FrameStart;
  out[1] = b1;
  out[2] = cmd;
  out[3] = len;
  if (len != 0 && data != nullptr) std::memcpy(out + 4, data, len);
  if (len != 0 && data == nullptr) std::memset(out + 4, 0, len);
  out[4 + len] = seq;
  out[5 + len] = K5FrameChecksum(out, 5u + len);
  return kK5FrameOverhead + len;
}

std::int32_t K5CheckSequence(std::uint8_t got, TK5SeqState& seq) {
  if (seq.SecSync) {
    if (got != seq.NrSecIn) {
      seq.SecSync = false;
      return kK5ErrSequence;
    }
    ++seq.NrSecIn;
  } else {
    seq.NrSecIn = static_cast<std::uint8_t>(got + 1);
    seq.SecSync = true;
  }
  return kK5LinkOk;
}

std::int32_t CheckK5Reply(const std::uint8_t* reply, std::size_t len, std::uint8_t b1,
                          std::uint8_t cmd, TK5SeqState& seq, std::uint8_t* out,
                          std::size_t outCap, std::size_t* outLen) {
  if (outLen != nullptr) *outLen = 0;
  if (reply == nullptr || len < 2) return kK5ErrNoReply;
  if (K5FrameChecksum(reply, len - 1) != reply[len - 1]) return kK5ErrChecksum;
  if (reply[0] != kK5FrameStart) return kK5ErrStart;
  // The echo and the count byte need the whole header; a reply too short to hold them cannot
  // carry the echo.
  if (len < kK5FrameOverhead) return kK5ErrEcho;
  if (reply[1] != b1 || reply[2] != static_cast<std::uint8_t>(cmd | kK5ReplyBit))
    return kK5ErrEcho;
  if (const std::int32_t r = K5CheckSequence(reply[len - 2], seq); r != kK5LinkOk) return r;
  std::size_t n = reply[3];
  const std::size_t present = len - kK5FrameOverhead;
  if (n > present) n = present;
  if (n > outCap) n = outCap;
  if (n != 0 && out != nullptr) std::memcpy(out, reply + 4, n);
  if (outLen != nullptr) *outLen = out != nullptr ? n : 0;
  return kK5LinkOk;
}

}  // namespace orv
