#pragma once
// The channels' local recording files and block buffers.
//
// A recording file is a ring: an 18-byte header, then at most 65,000,000 bytes of audio that are
// overwritten from the start of the audio area once it is full. Each channel keeps the header image
// of its open file here; the image is written to the file when it is opened and when it is closed.
// Beside it each channel has an 8,192-byte buffer in which its audio handler gathers audio for the
// GSM 06.10 encoder.
//
// Each channel's file and header image have a lock of their own, held over the writes of that
// channel's file, so the image always describes exactly the bytes in the file while 256 channels
// write to disk at the same time. Audio may also be gathered per channel and written in pieces of
// up to 4,096 bytes, at the latest a second after the first of them came: a kill loses at most
// that second of each channel's audio, and 256 channels make a few hundred writes a second instead
// of one per audio block. The block buffers are copied under RecordingStateLock().
#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

#pragma pack(push, 1)
struct TRecFileHeader {
  std::uint32_t SizeLimit;  // 65,000,018: the header and 65,000,000 audio bytes
  std::uint32_t Used;       // end of the valid audio; the size limit once the ring wrapped
  std::uint32_t WritePos;   // file offset of the next audio byte
  std::uint8_t Wrapped;     // 1 once the ring wrapped
  std::uint32_t Total;      // audio bytes written since the file was opened
  std::uint8_t Format;      // 0-3 from the channel's two compression settings
};
#pragma pack(pop)
static_assert(sizeof(TRecFileHeader) == 18);
static_assert(offsetof(TRecFileHeader, SizeLimit) == 0);
static_assert(offsetof(TRecFileHeader, Used) == 4);
static_assert(offsetof(TRecFileHeader, WritePos) == 8);
static_assert(offsetof(TRecFileHeader, Wrapped) == 12);
static_assert(offsetof(TRecFileHeader, Total) == 13);
static_assert(offsetof(TRecFileHeader, Format) == 17);

inline constexpr std::uint32_t kRecFileHeaderSize = 18;
inline constexpr std::uint32_t kRecFileAudioSize = 65000000;
inline constexpr std::uint32_t kRecFileSizeLimit = kRecFileHeaderSize + kRecFileAudioSize;
inline constexpr std::uint8_t kRecFileFormatMax = 3;
inline constexpr std::uint16_t kRecBufferSize = 8192;
inline constexpr std::uint32_t kRecGatherBytes = 4096;
inline constexpr std::uint64_t kRecGatherMs = 1000;

// Where the ring write reports a failed seek or write: one Polish text line, by default to the
// recording store's journal LogSys.Log. A channel whose writes keep failing is journalled once,
// and again after one of its writes got through or its file was opened anew. nullptr drops the
// lines. The sink is called without any lock held.
using RecFileJournalFn = void (*)(const std::string& line);
void SetRecFileJournal(RecFileJournalFn fn);

// Zeroes the channel's header image, then sets size limit, used and write position for an empty
// file and the format code (0-3). False for a channel or format out of range.
bool InitRecFileHeader(std::uint16_t channel, std::uint8_t format);

// A copy of the channel's header image.
[[nodiscard]] bool ReadRecFileHeader(std::uint16_t channel, TRecFileHeader& out);

// Writes the 18 header bytes at the file's current position. False when not all were written.
[[nodiscard]] bool WriteRecFileHeader(std::uint16_t channel, std::int64_t handle);

// Writes what the channel gathered, then audio into the channel's ring at the image's write
// position, wrapping to the start of the
// audio area at the size limit, and advances the image. After a failed seek or write the image
// advances only by the bytes that reached the file, the failure is journalled and the result is
// false (a handle without positions, such as a pipe, is journalled as a failed seek). A length above the audio area, or an image that does not describe a ring (no
// InitRecFileHeader), is refused without writing.
[[nodiscard]] bool AppendRecFileData(std::uint16_t channel, std::int64_t handle, const void* data,
                                     std::uint32_t length);

// Gathers audio for the channel's ring and writes what it gathered, as AppendRecFileData would,
// once 4,096 bytes wait or the first of them came a second ago (the clock's TickMs) or before
// audio for another handle; a piece of 4,096 bytes or more is written at once. True when what was
// to be written now got through whole; the refusals are AppendRecFileData's.
[[nodiscard]] bool GatherRecFileData(std::uint16_t channel, std::int64_t handle, const void* data,
                                     std::uint32_t length);
// Writes what the channel gathered (with dueOnly, only once the first of it came a second ago).
// True unless a write failed.
bool FlushRecFileData(std::uint16_t channel, bool dueOnly);

std::uint8_t GetRecFileFormat(std::uint16_t channel);

// The channel's open file as the recording processor keeps it. Once a file was attached, audio
// writes through any other handle are refused, and after CloseRecFile every write is refused until
// the next file is attached, so a write racing the close never reaches a closed (and perhaps
// already reused) descriptor. A channel that never had a file attached takes the caller's handle
// as it is. An invalid handle (a file that could not be created) refuses every write.
void AttachRecFile(std::uint16_t channel, std::int64_t handle);
// Under the channel's file lock: writes what the channel gathered; with writeHeader, the header image at offset 0 (a failure is
// journalled); then closes the attached handle and detaches it. False when the handle is not the
// attached one (nothing is closed) or the header could not be written whole.
[[nodiscard]] bool CloseRecFile(std::uint16_t channel, std::int64_t handle, bool writeHeader);

// Appends to the block buffer when count + length stays below 8,192 and raises the count;
// otherwise stores nothing and returns false.
bool PutRecBuffer(std::uint16_t channel, const void* data, std::uint16_t length);
// Copies count bytes from offset, leaving them. False (nothing copied) beyond the buffer.
[[nodiscard]] bool PeekRecBuffer(std::uint16_t channel, std::uint16_t offset, void* dest,
                                 std::uint16_t count);
// Moves the count bytes that follow position n to the front. Removing n bytes from the front is
// SubRecBufferCount(n) followed by DropRecBuffer(n). False (nothing moved) beyond the buffer.
bool DropRecBuffer(std::uint16_t channel, std::uint16_t n);
// Lowers the count by n; refused (false) when fewer than n bytes wait.
bool SubRecBufferCount(std::uint16_t channel, std::uint16_t n);
std::uint16_t GetRecBufferCount(std::uint16_t channel);
// 0 empties the buffer; a count above the buffer is refused.
void SetRecBufferCount(std::uint16_t channel, std::uint16_t count);

}  // namespace orv
