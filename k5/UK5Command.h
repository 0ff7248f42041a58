#pragma once
// The recorder's command exchange and command set: one checked request frame answered by one
// reply frame over the instance's link (UK5Link), with the per-instance sequence numbers, and
// the operations built on it: the configuration image block by block, the buffer state with its
// integrity check, the port-state and identity blocks, records, the beeper, the buffer reset and
// the card rescan.
//
// Every operation takes the instance first, runs under K5AccessLock and returns true on success;
// the step of a failure stays in the instance's ComLastErr (UK5Frame's codes).
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/ByteOrder.h"
#include "k5/UK5LinkKinds.h"

namespace orv {

inline constexpr std::uint8_t K5CommandTries = 10;

// Command codes.
inline constexpr std::uint8_t kK5CmdWriteConfig = 0x10;
inline constexpr std::uint8_t kK5CmdReadConfig = 0x20;
inline constexpr std::uint8_t kK5CmdReadStatus = 0x21;
inline constexpr std::uint8_t kK5CmdReadIdentity = 0x22;
inline constexpr std::uint8_t kK5CmdReadEvent = 0x31;
inline constexpr std::uint8_t kK5CmdConfirmEvent = 0x32;
inline constexpr std::uint8_t kK5CmdBeepOff = 0x70;
inline constexpr std::uint8_t kK5CmdBeepOn = 0x71;
inline constexpr std::uint8_t kK5CmdStreamOff = 0x74;
inline constexpr std::uint8_t kK5CmdStreamOn = 0x75;
inline constexpr std::uint8_t kK5CmdCardRescan = 0x7A;
inline constexpr std::uint8_t kK5CmdFlashDump = 0x7D;
inline constexpr std::uint8_t kK5CmdBootLoader = 0x7E;
inline constexpr std::uint8_t kK5CmdResetBuffer = 0x7F;

// Status blocks (B1 of command 0x21).
inline constexpr std::uint8_t kK5StatusBuffer = 0;
inline constexpr std::uint8_t kK5StatusLines1 = 1;
inline constexpr std::uint8_t kK5StatusLines2 = 2;
inline constexpr std::uint8_t kK5StatusModules = 17;

inline constexpr std::uint8_t kK5AllBlocks = 255;
inline constexpr std::uint8_t kK5CardInfoBlock = 132;  // reported by the recorder, never written
inline constexpr std::uint8_t kK5ModemBlock = 135;
inline constexpr std::size_t kK5RecordSize = 32;
inline constexpr std::size_t kK5IdentitySize = 128;
inline constexpr std::uint32_t kK5IntegrityResetWaitMs = 500;

// Status block 0, the buffer state: offsets of its 32-bit big-endian values.
inline constexpr std::size_t kK5BufCapacity = 0;
inline constexpr std::size_t kK5BufFirstPos = 4;
inline constexpr std::size_t kK5BufSecondPos = 8;
inline constexpr std::size_t kK5BufFree = 12;
inline constexpr std::size_t kK5BufUsed = 16;
inline constexpr std::size_t kK5BufUnread = 20;
inline constexpr std::size_t kK5BufSinceLast = 24;
inline constexpr std::size_t kK5BufRecorderTime = 28;

// One exchange: the request (Cmd, B1, Len bytes of Data) and a reply of RLen data bytes, which
// go to Reply (at most replyCap). CloseAfter closes the link afterwards; NoReply (network kind
// only) sends without waiting.
[[nodiscard]] bool K5SendCommand(std::uint8_t Inst, std::uint8_t Cmd, std::uint8_t B1,
                                 std::uint8_t Len, std::uint8_t RLen, const std::uint8_t* Data,
                                 std::uint8_t* Reply, std::size_t replyCap, bool CloseAfter,
                                 bool NoReply);
// Up to Tries exchanges (0: one), stopping at the first success, without a pause.
[[nodiscard]] bool K5SendCommandRetry(std::uint8_t Inst, std::uint8_t Tries, std::uint8_t Cmd,
                                      std::uint8_t B1, std::uint8_t Len, std::uint8_t RLen,
                                      const std::uint8_t* Data, std::uint8_t* Reply,
                                      std::size_t replyCap, bool CloseAfter);

// The configuration image (4,608 bytes). Block 0-143 reads one block into Image at 32 x Block;
// 255 reads all in order, stopping at the first failure.
[[nodiscard]] bool K5ReadConfig(std::uint8_t Inst, std::uint8_t* Image, std::uint8_t Block);
// Writes every block but the card block 132; with OnlyChanged the blocks equal to OldImage's
// are skipped. The first failure ends it.
[[nodiscard]] bool K5WriteConfig(std::uint8_t Inst, const std::uint8_t* NewImage,
                                 const std::uint8_t* OldImage, bool OnlyChanged);

struct K5BufferState {
  std::uint32_t Capacity = 0;
  std::uint32_t Free = 0;
  std::uint32_t Used = 0;
  std::uint32_t RecorderTime = 0;  // tenths of a second since the recorder started
  std::uint32_t SinceLast = 0;     // tenths of a second since the last record
  std::uint32_t Ticks = 0;         // the PC's millisecond tick at the reading
};
[[nodiscard]] bool K5ReadBufferState(std::uint8_t Inst, K5BufferState& out);
// Whether a status block 0 passes the integrity check.
bool K5BufferStateSound(ByteSpan block32);

[[nodiscard]] bool K5ReadStatus(std::uint8_t Inst, std::uint8_t* Buf64);
[[nodiscard]] bool K5ReadStatusBlock(std::uint8_t Inst, std::uint8_t* Buf32);
// Identity block 0 (versions) is read by the firmware check; this reads the equipment blocks
// 1-4 into 128 bytes.
[[nodiscard]] bool K5ReadIdentity(std::uint8_t Inst, std::uint8_t* Buf128);
[[nodiscard]] bool K5ReadIdentityBlock(std::uint8_t Inst, std::uint8_t Block, std::uint8_t* Buf32);
[[nodiscard]] bool K5ReadEvent(std::uint8_t Inst, std::uint8_t Selector, std::uint8_t* Buf32);
// Deletes the record at the head of the recorder's buffer. One exchange, never repeated: after a
// lost answer the record may be gone already, and a repeat would delete the next one.
[[nodiscard]] bool K5ConfirmEvent(std::uint8_t Inst, std::uint8_t Selector);
[[nodiscard]] bool K5SetBeep(std::uint8_t Inst, bool On);
[[nodiscard]] bool K5ResetBuffer(std::uint8_t Inst);
[[nodiscard]] bool K5CardRescan(std::uint8_t Inst);
[[nodiscard]] bool K5VerifyDeviceId(std::uint8_t Inst);

// The flash dump that the integrity check saves before it resets a damaged buffer; the module
// that owns the dump registers it at start-up. Without one the dump is skipped.
void SetK5FlashDumpHook(std::function<bool(std::uint8_t inst)> dump);

}  // namespace orv
