#pragma once
// Live listening: 8 slots in which desktop clients listen to a channel while it is live. A slot
// belongs to one client (its owner), names its source channel (or a target text that the CTI
// engine turns into one), gathers the channel's audio as the link thread delivers it, encodes it
// into 65-byte GSM 06.10 blocks and keeps up to 256 blocks until the client fetches them.
//
// The slots are part of the recording state, under RecordingStateLock(). Counts, deadline, mode,
// source channel and encoder variant are atomics; buffers, texts and the ring under the lock.
// Slot numbers (1-8), offsets and counts are checked: out of range is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

inline constexpr std::uint8_t kSpySlotCount = 8;
inline constexpr std::uint16_t kSpyAudioSize = 1024;
inline constexpr std::uint16_t kSpyFrameBytes = 160;
inline constexpr std::size_t kSpyBlockBytes = 65;
inline constexpr std::uint16_t kSpyRingBlocks = 256;
inline constexpr std::size_t kSpyEncoderContextSize = 2332;
inline constexpr std::uint32_t kSpyLeaseMs = 2500;

// The GSM 06.10 encoder as the slots drive it. Each slot keeps the encoder's state as
// kSpyEncoderContextSize bytes, 8-byte aligned, all zero for a fresh encoder. Encode runs with the recording
// state lock held, so it must take no lock and call nothing of the engine.
class TSpyEncoder {
 public:
  virtual ~TSpyEncoder() = default;
  // One step over 160 A-law bytes in `frame`, mode 1 or 2. True when the step completed a
  // 65-byte block, which it leaves in `block`.
  virtual bool Encode(std::uint8_t* context, int mode, const std::uint8_t* frame,
                      std::uint8_t* block) const = 0;
};

// ---- the slot record (slot 1-8) ------------------------------------------------------------------

void ClearSpySession(std::uint8_t slot);
std::string GetSpyOwner(std::uint8_t slot);
void SetSpyOwner(std::uint8_t slot, const std::string& owner);
std::uint32_t GetSpyDeadline(std::uint8_t slot);
void SetSpyDeadline(std::uint8_t slot, std::uint32_t tick);
std::uint8_t GetSpyMode(std::uint8_t slot);
void SetSpyMode(std::uint8_t slot, std::uint8_t mode);
std::string GetSpyTarget(std::uint8_t slot);
void SetSpyTarget(std::uint8_t slot, const std::string& target);
std::uint16_t GetSpySourceChannel(std::uint8_t slot);
// 0 (none) or a channel 1-256; anything else is refused.
void SetSpySourceChannel(std::uint8_t slot, std::uint16_t channel);

// Copies len bytes to the audio buffer at the current count (the count is raised separately with
// AddSpyAudioCount). Refused when they would pass the end of the buffer.
bool AppendSpyAudio(std::uint8_t slot, const void* data, std::uint16_t len);
// Copies count bytes from offset, leaving them. Refused beyond the buffer.
[[nodiscard]] bool PeekSpyAudio(std::uint8_t slot, std::uint16_t offset, void* dest,
                                std::uint16_t count);
// Moves the count bytes that follow position n to the front (after SubSpyAudioCount with n).
bool DropSpyAudio(std::uint8_t slot, std::uint16_t n);
// Refused when the count would leave 0-1,024.
bool AddSpyAudioCount(std::uint8_t slot, std::uint16_t n);
bool SubSpyAudioCount(std::uint8_t slot, std::uint16_t n);
std::uint16_t GetSpyAudioCount(std::uint8_t slot);

// Stores a 65-byte block at the write index and advances it; refused when 256 blocks wait, so
// waiting blocks are never overwritten.
bool PutSpyBlock(std::uint8_t slot, const std::uint8_t* block);
// Takes the block at the read index and advances it; refused when none waits.
bool GetSpyBlock(std::uint8_t slot, std::uint8_t* block);
std::uint16_t GetSpyBlockCount(std::uint8_t slot);
std::uint8_t GetSpyEncoderVariant(std::uint8_t slot);
void SetSpyEncoderVariant(std::uint8_t slot, std::uint8_t variant);

// ---- sessions (the client commands) --------------------------------------------------------------

// Opens a session for `owner`: clears any slot of this owner, then takes the first slot that is
// not in use (a slot is in use while its owner is set and its deadline has not passed). Mode 0
// takes `channel` (1-256) as the source; modes 1 and 2 leave the source to the CTI engine.
// Returns the slot 1-8, or 0 when every slot is in use or the request is out of range.
int OpenSpySession(const std::string& owner, std::uint8_t mode, const std::string& target,
                   std::uint16_t channel);
// Renews the owner's lease and appends all waiting blocks, in ring order, to `out`. False when
// the owner has no slot.
bool FetchSpyBlocks(const std::string& owner, std::vector<std::uint8_t>& out);
// Clears the owner's slot. False when the owner has none.
bool CloseSpySession(const std::string& owner);

// The audio of `channel` for every slot that listens to it: taken whole when it fits the buffer,
// then encoded in 160-byte steps; a completed block is kept while fewer than 256 wait.
void FeedSpyAudio(std::uint16_t channel, const std::uint8_t* data, std::uint16_t len,
                  const TSpyEncoder& encoder);

}  // namespace orv
