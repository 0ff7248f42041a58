#pragma once
// The recorder's command frame, request and reply alike:
//   0xD5, B1, command, n, n data bytes, sequence byte, checksum
// where the checksum is 0x55 plus every byte before it, mod 256. A reply echoes B1 and the
// command with bit 7 set. The functions here own no link and no thread: the exchange of
// UK5Command builds with them and checks what its link brought back.
#include <cstddef>
#include <cstdint>

namespace orv {

inline constexpr std::uint8_t kK5FrameStart = 0xD5;
inline constexpr std::uint8_t kK5ChecksumSeed = 0x55;
inline constexpr std::uint8_t kK5ReplyBit = 0x80;
inline constexpr std::size_t kK5FrameOverhead = 6;  // start, B1, command, n, sequence, checksum
inline constexpr std::size_t kK5MaxFrame = 255 + kK5FrameOverhead;

// Where a link operation stopped (ComLastErr).
inline constexpr std::int32_t kK5LinkOk = 0;
inline constexpr std::int32_t kK5ErrOpen = -1;
inline constexpr std::int32_t kK5ErrSend = -2;
inline constexpr std::int32_t kK5ErrReply = -3;
inline constexpr std::int32_t kK5ErrNoReply = -4;
inline constexpr std::int32_t kK5ErrChecksum = -5;
inline constexpr std::int32_t kK5ErrStart = -6;
inline constexpr std::int32_t kK5ErrEcho = -7;
inline constexpr std::int32_t kK5ErrSequence = -8;
inline constexpr std::int32_t kK5ErrDial = -30;

// 0x55 plus the bytes, mod 256.
std::uint8_t K5FrameChecksum(const std::uint8_t* bytes, std::size_t count);

// Writes the request frame into out (room for len + 6 bytes) and returns its length.
std::size_t BuildK5Frame(std::uint8_t cmd, std::uint8_t b1, const std::uint8_t* data,
                         std::uint8_t len, std::uint8_t seq, std::uint8_t* out);

// The reply sequence state of an instance: the number the next reply must carry, valid while
// secSync is set.
struct TK5SeqState {
  std::uint8_t NrSecIn = 0;
  bool SecSync = false;
};

// Checks a reply of len bytes to the request (b1, cmd), in the order the link reports failures:
// too short (-4), checksum (-5), start byte (-6), echo (-7), sequence (-8). A sequence mismatch
// drops the synchronisation so that the next reply sets it again. On success (0) the reply's
// data go to out: as many as its count byte gives, but never more than the bytes present nor
// than outCap; *outLen (when given) receives the count copied.
// Checks a reply's sequence byte against the expected one: once in step, each reply must carry
// the next number; a mismatch drops out of step (the next reply sets it again).
[[nodiscard]] std::int32_t K5CheckSequence(std::uint8_t got, TK5SeqState& seq);

[[nodiscard]] std::int32_t CheckK5Reply(const std::uint8_t* reply, std::size_t len,
                                        std::uint8_t b1, std::uint8_t cmd, TK5SeqState& seq,
                                        std::uint8_t* out, std::size_t outCap,
                                        std::size_t* outLen);

}  // namespace orv
