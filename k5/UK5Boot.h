#pragma once
// The recorder's maintenance functions that leave the ordinary command frames: the firmware
// check and update through the boot loader's text lines, the flash dump (a raw stream saved to
// a file), and the K5AT memory card read and written in 512-byte blocks through memory frames
// with a 32-bit block address: formatting from the template image and reading the used space.
//
// Every operation takes the instance first and runs under K5AccessLock for its whole length (a
// firmware update takes minutes). Failures are reported through the instance's ComLastErr and,
// where the operator must act, a message box. The pure builders and checks are separate so that
// tests and the fuzz target reach them without a link.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ShortString.h"
#include "k5/UK5Frame.h"
#include "k5/UK5LinkKinds.h"

namespace orv {

// ---- Firmware

inline constexpr std::size_t kK5FirmwarePageSize = 128;
inline constexpr std::uint16_t kK5FirmwarePages = 124;
inline constexpr std::size_t kK5FirmwareSize = kK5FirmwarePageSize * kK5FirmwarePages;
static_assert(kK5FirmwareSize == 15872);
// Pages the loader keeps for itself: never sent.
inline constexpr std::uint16_t kK5FirmwareSkipFirst = 64;
inline constexpr std::uint16_t kK5FirmwareSkipLast = 96;
inline constexpr std::uint8_t kK5PageTries = 10;
inline constexpr char K5FirmwareVersion[] = "K5@ V2.3";

inline constexpr std::uint32_t kK5BootShortWaitMs = 100;
inline constexpr std::uint32_t kK5BootEnterWaitMs = 1000;
inline constexpr std::uint32_t kK5BootRestartWaitMs = 6000;
inline constexpr std::size_t kK5BootAnswerSize = 10;
inline constexpr std::size_t kK5BootOkSize = 4;

// The firmware image: a file of exactly 15,872 bytes in the program folder. The recorder maker's
// firmware is not part of this program; without the file no update is offered or sent.
inline constexpr char kK5FirmwareFile[] = "K5FIRM.BIN";

// Where the boot loader dialogue or a memory exchange stopped (ComLastErr), besides UK5Frame's.
inline constexpr std::int32_t kK5ErrNoFirmware = -13;  // no usable firmware image: nothing sent
inline constexpr std::int32_t kK5ErrBootAnswer = -10;  // VERS or TEST not answered
inline constexpr std::int32_t kK5ErrBootProg = -11;    // PROG not accepted
inline constexpr std::int32_t kK5ErrBootPage = -12;    // a page not accepted after its tries
inline constexpr std::int32_t kK5ErrMemNak = -20;      // the recorder did not acknowledge
inline constexpr std::int32_t kK5ErrMemAck = -21;      // the write acknowledgement is malformed
inline constexpr std::int32_t kK5ErrMemSum = -22;      // the written data's sum differs

// The firmware image file and its state. The image is 124 pages of 128 bytes, page p at flash
// address 128 x p.
enum class TK5FirmwareState : std::uint8_t { Ready, Missing, WrongSize };
std::string K5FirmwareImagePath();
// Reads the image into image (emptied unless Ready).
TK5FirmwareState K5LoadFirmwareImage(std::vector<std::uint8_t>& image);
// Looks for the image in folder instead of the program folder (tests); empty puts it back.
void SetK5FirmwareFolder(const std::string& folder);

// (high byte of the address + low byte + the page's 128 bytes) mod 256.
std::uint8_t K5PageChecksum(std::uint16_t address, const std::uint8_t* page128);
// "PAGE", the address as 4 upper-case hex digits, the 128 bytes as 2 digits each and the
// checksum as 2 digits; without the CR that ends it on the wire.
std::string K5PageLine(std::uint16_t page, const std::uint8_t* page128);
// Exactly 4 bytes beginning with "OK".
bool K5BootAccepted(const std::uint8_t* answer, std::size_t len);
// Byte-wise comparison of two version texts of 8 characters, as short strings compare.
bool K5VersionLower(const ShortString<8>& version, std::string_view reference);

// An old recorder is offered the update only when the image file is there and whole; otherwise
// the result is as for an up-to-date recorder and the journal says why, once per run.
[[nodiscard]] bool K5CheckFirmware(std::uint8_t Inst, ShortString<8>& Version,
                                   ShortString<8>& Serial);
bool K5EnterBootLoader(std::uint8_t Inst);
// Without a usable image nothing is sent and ComLastErr is kK5ErrNoFirmware.
void K5FirmwareUpdate(std::uint8_t Inst, bool CloseAfter);

// ---- Flash dump

inline constexpr std::uint32_t kK5DumpAfterWaitMs = 6000;
inline constexpr char kK5DumpLetters[] = "N12345678";

// "Dump_YYYY_MM_DD_HH_NN_<letter>.K5DD" from the process clock; empty for an instance out of range.
std::string K5DumpFileName(std::uint8_t Inst);
void K5FlashDump(std::uint8_t Inst, bool CloseAfter);
// Makes the buffer integrity check save a dump before it resets a damaged buffer (start-up).
void RegisterK5FlashDump();

// ---- Memory card

inline constexpr std::uint8_t kK5MemRead = 0x60;
inline constexpr std::uint8_t kK5MemWrite = 0x50;
inline constexpr std::uint8_t kK5MemOpRead = 0;
inline constexpr std::uint8_t kK5MemOpWrite = 1;
inline constexpr std::size_t kK5MemFrameSize = 10;
inline constexpr std::size_t kK5CardBlockSize = 512;
inline constexpr std::size_t kK5MemReadReplySize = 522;
inline constexpr std::size_t kK5MemAckSize = 8;
inline constexpr std::size_t kK5MemAddressAt = 4;  // 32-bit big-endian block address
inline constexpr std::size_t kK5MemBlockAt = 8;    // a read reply's 512 bytes
inline constexpr std::size_t kK5MemAckSumAt = 4;   // the acknowledgement's 16-bit data sum
inline constexpr std::uint16_t kK5MemSumSeed = 0x5555;
inline constexpr std::uint32_t kK5MemRetryWaitMs = 2000;

inline constexpr char kK5CardTemplate[] = "K5ATCD.BIN";
inline constexpr std::uint32_t kK5CardTemplateBlocks = 1505;
inline constexpr std::size_t kK5CardTemplateSize = kK5CardTemplateBlocks * kK5CardBlockSize;
static_assert(kK5CardTemplateSize == 770560);
inline constexpr std::uint32_t kK5CardHeaderBlock = 545;
inline constexpr std::size_t kK5CardSecAl = 8;
inline constexpr std::size_t kK5CardSecSt = 12;
inline constexpr std::size_t kK5CardSecWr = 16;
inline constexpr std::uint32_t kK5CardRecordsPerBlock = 16;

// The 10-byte request for Op (0 read, 1 write) and the block address.
void BuildK5MemFrame(std::uint8_t Op, std::uint32_t Address, std::uint8_t seq,
                     std::uint8_t* out10);
// (0x5555 + the 512 bytes) mod 65,536.
std::uint16_t K5MemDataSum(const std::uint8_t* data512);
// Checks a memory reply (522 or 10 bytes for a read, 10 for a write): no reply, checksum,
// start byte, acknowledge bit, operation echo, then the sequence number, which here only drops
// the synchronisation on a mismatch.
[[nodiscard]] std::int32_t CheckK5MemReply(const std::uint8_t* reply, std::size_t len,
                                           std::uint8_t memCmd, TK5SeqState& seq);
// Checks the 8-byte acknowledgement of written data against its sum; a sequence mismatch fails.
[[nodiscard]] std::int32_t CheckK5MemWriteAck(const std::uint8_t* reply, std::size_t len,
                                              std::uint16_t sum, TK5SeqState& seq);

// Op 0 reads block Address into Dest (512 bytes); Op 1 writes Data (512 bytes) there.
[[nodiscard]] bool K5MemBlockIo(std::uint8_t Inst, std::uint8_t Op, std::uint32_t Address,
                                const std::uint8_t* Data, std::uint8_t* Dest, bool CloseAfter);
[[nodiscard]] bool K5MemBlockIoRetry(std::uint8_t Inst, std::uint8_t Tries, std::uint8_t Op,
                                     std::uint32_t Address, const std::uint8_t* Data,
                                     std::uint8_t* Dest, bool CloseAfter);

// The header fields' low 24 bits (little-endian) and what they say about the card space, in
// 32-byte records. 1 sound, 0 damaged.
int K5CardSpaceFromHeader(const std::uint8_t* block512, std::uint32_t& Free, std::uint32_t& Used);

[[nodiscard]] bool K5FormatCard(std::uint8_t Inst);
// 1 sound card, 0 damaged card file system, -1 not read.
int K5CardSpace(std::uint8_t Inst, std::uint32_t& Free, std::uint32_t& Used);
std::string K5CardName(std::uint8_t Inst);
std::string K5CardInfo(std::uint8_t Inst);
char K5IsAlnum(char Ch);

}  // namespace orv
