/*
 * Builds and recognises WAV headers, and finds the audio inside A-law WAV data. WriteWavHeader
 * fills the header parts for a file without audio, and AddWavAudioLength then grows both lengths
 * as audio is added; BuildWavHeader does the two in one go and lays the parts out as bytes.
 * FindALawWavAudio walks the chunks through a WavSource, so the same checks serve data in memory
 * and in an open file.
 */
#include "k6/UWavForm.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv {
namespace {

constexpr std::uint32_t kSampleRate = 8000;
constexpr std::uint16_t kGsmBlockAlign = 65;
constexpr std::uint16_t kGsmSamplesPerBlock = 320;
// The multiplication has to come first: 8000 * 65 / 320 is exactly 1625, whereas 65 / 320 alone
// would be 0 in whole numbers.
constexpr std::uint32_t kGsmBytesPerSec = kSampleRate * kGsmBlockAlign / kGsmSamplesPerBlock;
static_assert(kGsmBytesPerSec == 1625);

// Chunk ids are four characters with no terminator, so string functions would run past them.
bool IdIs(const char (&id)[4], const char* text) { return std::memcmp(id, text, 4) == 0; }

void SetId(char (&id)[4], const char* text) { std::memcpy(id, text, 4); }

}  // namespace

std::uint32_t WriteWavHeader(std::uint8_t kind, TWavHead& head, TWavFormat& format,
                             TWavChunkHead& dataHead) {
  // An unknown kind leaves the caller's structures untouched, and the 0 returned tells
  // BuildWavHeader to stop.
  if (kind > 3) return 0;
  const bool gsm = kind == 1 || kind == 2;
  const std::uint32_t formatBytes = gsm ? kWavGsmFormatBytes : kWavALawFormatBytes;
  SetId(head.Riff, "RIFF");
  // The RIFF length starts as the full header size, so that adding the audio length keeps it equal
  // to the file length: 46 for a bare A-law header, 446 with 400 bytes of audio.
  head.RiffLength = gsm ? kWavGsmHeaderBytes : kWavALawHeaderBytes;
  SetId(head.Wave, "WAVE");
  SetId(head.Fmt, "fmt ");
  head.FormatLength = formatBytes;
  format = TWavFormat{};
  format.Channels = 1;
  format.SamplesPerSec = kSampleRate;
  if (gsm) {
    format.FormatTag = kWavTagGsm610;
    format.BytesPerSec = kGsmBytesPerSec;
    format.BlockAlign = kGsmBlockAlign;
    format.BitsPerSample = 0;
    format.ExtraSize = 2;
    format.SamplesPerBlock = kGsmSamplesPerBlock;
  } else {
    format.FormatTag = kWavTagALaw;
    format.BytesPerSec = kSampleRate;
    format.BlockAlign = 1;
    format.BitsPerSample = 8;
    format.ExtraSize = 0;
  }
  SetId(dataHead.Id, "data");
  dataHead.Length = 0;
  return formatBytes;
}

void AddWavAudioLength(TWavHead& head, TWavChunkHead& dataHead, std::uint32_t length) {
  head.RiffLength += length;
  dataHead.Length += length;
}

std::size_t BuildWavHeader(std::uint8_t kind, std::uint32_t audioLength,
                           std::span<std::uint8_t, kWavMaxHeaderBytes> out) {
  TWavHead head;
  TWavFormat format;
  TWavChunkHead dataHead;
  const std::uint32_t formatBytes = WriteWavHeader(kind, head, format, dataHead);
  if (formatBytes == 0) return 0;
  AddWavAudioLength(head, dataHead, audioLength);
  std::uint8_t* p = out.data();
  std::memcpy(p, &head, sizeof head);
  std::memcpy(p + sizeof head, &format, formatBytes);
  // The data chunk head follows the format bytes actually used, so its place depends on the kind.
  std::memcpy(p + sizeof head + formatBytes, &dataHead, sizeof dataHead);
  return sizeof head + formatBytes + sizeof dataHead;
}

bool IsWavHeader(std::span<const std::uint8_t> bytes, std::int32_t expectedLength) {
  if (bytes.size() < 16) return false;
  TWavHead head;
  // Sixteen bytes reach to the end of the "fmt " id; FormatLength after it isn't filled and must
  // not be read here.
  std::memcpy(&head, bytes.data(), 16);
  return IdIs(head.Riff, "RIFF") && head.RiffLength == static_cast<std::uint32_t>(expectedLength) &&
         IdIs(head.Wave, "WAVE") && IdIs(head.Fmt, "fmt ");
}

bool FindALawWavAudio(WavSource& source, TWavAudio& out) {
  TWavHead head;
  if (source.ReadAt(0, &head, sizeof head) != sizeof head) return false;
  // The RIFF length isn't compared, so prompts whose length field follows the usual size-less-8
  // rule are accepted, though IsWavHeader would refuse them.
  if (!IdIs(head.Fmt, "fmt ")) return false;
  // Shorter than the fields tested, or longer than a reader keeps room for.
  if (head.FormatLength < offsetof(TWavFormat, ExtraSize) || head.FormatLength > kWavMaxFormatBytes)
    return false;
  // Zeroed so that fields beyond a short format chunk read as 0 when the whole structure is copied
  // out.
  std::uint8_t block[kWavMaxFormatBytes] = {};
  if (source.ReadAt(sizeof head, block, head.FormatLength) != head.FormatLength) return false;
  TWavFormat format;
  std::memcpy(&format, block, sizeof format);
  if (format.FormatTag != kWavTagALaw || format.Channels != 1 ||
      format.SamplesPerSec != kSampleRate || format.BytesPerSec != kSampleRate ||
      format.BlockAlign != 1 || format.BitsPerSample != 8)
    return false;

  std::uint64_t pos = sizeof head + head.FormatLength;
  TWavChunkHead chunk;
  if (source.ReadAt(pos, &chunk, sizeof chunk) != sizeof chunk) return false;
  // One "fact" chunk may stand between format and data. With an 18-byte format and a 4-byte fact,
  // pos goes from 38 to 50 and the audio starts at 58.
  if (IdIs(chunk.Id, "fact")) {
    pos += sizeof chunk + chunk.Length;
    if (source.ReadAt(pos, &chunk, sizeof chunk) != sizeof chunk) return false;
  }
  if (!IdIs(chunk.Id, "data")) return false;
  out.Offset = pos + sizeof chunk;
  const std::uint64_t size = source.Size();
  const std::uint64_t present = size > out.Offset ? size - out.Offset : 0;
  // A header may claim more audio than the file holds: 1000 claimed with 400 present gives 400.
  // The result never exceeds the 32-bit chunk length, so the cast loses nothing.
  out.Length = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.Length, present));
  return true;
}

std::size_t MemoryWavSource::ReadAt(std::uint64_t pos, void* dest, std::size_t n) {
  // Tested before the subtraction below, which would wrap around for a position past the end.
  if (pos >= bytes_.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - pos);
  std::memcpy(dest, bytes_.data() + pos, count);
  return count;
}

std::size_t FileWavSource::ReadAt(std::uint64_t pos, void* dest, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(dest);
  std::size_t done = 0;
  while (done < n) {
    // pread leaves the descriptor's own position alone. It may deliver less than asked, so the
    // loop goes on until n bytes, the end of the file or an error; callers see the last two as a
    // short count.
    const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

std::uint64_t FileWavSource::Size() {
  struct stat st {};
  // A size that can't be read counts as 0, which makes FindALawWavAudio report audio of length 0.
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace orv
