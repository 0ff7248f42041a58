#pragma once
// The two WAV image forms the whole system writes (mono 8 kHz A-law, format tag 6, and GSM 6.10,
// format tag 49 with 65-byte blocks of 320 samples), the test that recognises a stored image, and
// the one reader of A-law WAV files played into a channel or joined into a spoken prompt.
//
// An image written here has no "fact" chunk, and its RIFF length field holds the length of the
// whole image, header included (not the length minus 8): the readers of the day files compare that
// field with the stored size.
#include <cstddef>
#include <cstdint>
#include <span>

namespace orv {

#pragma pack(push, 1)
// The 20-byte head: "RIFF", RIFF length, "WAVE", "fmt ", format block length.
struct TWavHead {
  char Riff[4];
  std::uint32_t RiffLength;
  char Wave[4];
  char Fmt[4];
  std::uint32_t FormatLength;
};
// The format block: 18 bytes of it in the A-law form, all 20 in the GSM 6.10 form.
struct TWavFormat {
  std::uint16_t FormatTag;
  std::uint16_t Channels;
  std::uint32_t SamplesPerSec;
  std::uint32_t BytesPerSec;
  std::uint16_t BlockAlign;
  std::uint16_t BitsPerSample;
  std::uint16_t ExtraSize;
  std::uint16_t SamplesPerBlock;
};
// The head of a chunk ("data", "fact", ...).
struct TWavChunkHead {
  char Id[4];
  std::uint32_t Length;
};
#pragma pack(pop)
static_assert(sizeof(TWavHead) == 20);
static_assert(offsetof(TWavHead, RiffLength) == 4);
static_assert(offsetof(TWavHead, Wave) == 8);
static_assert(offsetof(TWavHead, Fmt) == 12);
static_assert(offsetof(TWavHead, FormatLength) == 16);
static_assert(sizeof(TWavFormat) == 20);
static_assert(offsetof(TWavFormat, Channels) == 2);
static_assert(offsetof(TWavFormat, SamplesPerSec) == 4);
static_assert(offsetof(TWavFormat, BytesPerSec) == 8);
static_assert(offsetof(TWavFormat, BlockAlign) == 12);
static_assert(offsetof(TWavFormat, BitsPerSample) == 14);
static_assert(offsetof(TWavFormat, ExtraSize) == 16);
static_assert(offsetof(TWavFormat, SamplesPerBlock) == 18);
static_assert(sizeof(TWavChunkHead) == 8);

inline constexpr std::uint16_t kWavTagALaw = 6;
inline constexpr std::uint16_t kWavTagGsm610 = 49;
inline constexpr std::uint32_t kWavALawFormatBytes = 18;
inline constexpr std::uint32_t kWavGsmFormatBytes = 20;
inline constexpr std::uint32_t kWavALawHeaderBytes = 46;
inline constexpr std::uint32_t kWavGsmHeaderBytes = 48;
inline constexpr std::uint32_t kWavMaxHeaderBytes = kWavGsmHeaderBytes;
// The longest format block a reader accepts.
inline constexpr std::uint32_t kWavMaxFormatBytes = 24;

// Fills the three header parts of an empty image of the kind (the recording format code: 0 and 3
// A-law, 1 and 2 GSM 6.10): RIFF length 46 or 48, data length 0. Returns the format block length
// (18 or 20); for a kind above 3 the parts are left unfilled and the result is 0.
std::uint32_t WriteWavHeader(std::uint8_t kind, TWavHead& head, TWavFormat& format,
                             TWavChunkHead& dataHead);

// Adds an appended piece of audio to both the RIFF length and the data length.
void AddWavAudioLength(TWavHead& head, TWavChunkHead& dataHead, std::uint32_t length);

// The whole header of an image holding `audioLength` bytes of audio, as it is written: 46 or 48
// bytes into out. Returns the header length, 0 for a kind above 3 (out untouched).
std::size_t BuildWavHeader(std::uint8_t kind, std::uint32_t audioLength,
                           std::span<std::uint8_t, kWavMaxHeaderBytes> out);

// True when the first 16 bytes are "RIFF", a 32-bit length equal to expectedLength, "WAVE" and
// "fmt ". Fewer than 16 bytes are never a header.
bool IsWavHeader(std::span<const std::uint8_t> bytes, std::int32_t expectedLength);

// Random access to the bytes of a WAV file (a file, or memory for the fuzz target).
class WavSource {
 public:
  virtual ~WavSource() = default;
  // Copies up to n bytes from pos; returns the count copied (short at the end).
  virtual std::size_t ReadAt(std::uint64_t pos, void* dest, std::size_t n) = 0;
  virtual std::uint64_t Size() = 0;
};

// Where the audio of an A-law WAV file lies.
struct TWavAudio {
  std::uint64_t Offset = 0;  // of the first audio byte
  std::uint32_t Length = 0;  // audio bytes, never past the end of the source
};

// Reads an A-law WAV file as the player and the prompt builders take it: the 20-byte head (only
// "fmt " at bytes 12 to 15 is tested), a format block of 16 to 24 bytes saying format tag 6, one
// channel, 8,000 samples and bytes per second, block align 1 and 8 bits per sample, at most one
// "fact" chunk, then the "data" chunk. False for anything else. A data length beyond the end of
// the file is cut to the bytes present.
[[nodiscard]] bool FindALawWavAudio(WavSource& source, TWavAudio& out);

// A source over bytes in memory.
class MemoryWavSource final : public WavSource {
 public:
  explicit MemoryWavSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t pos, void* dest, std::size_t n) override;
  std::uint64_t Size() override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A source over an open file descriptor (read with pread, so the file position is left alone).
class FileWavSource final : public WavSource {
 public:
  explicit FileWavSource(int fd) : fd_(fd) {}
  std::size_t ReadAt(std::uint64_t pos, void* dest, std::size_t n) override;
  std::uint64_t Size() override;

 private:
  int fd_;
};

}  // namespace orv
