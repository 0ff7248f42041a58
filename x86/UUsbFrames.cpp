// The frames to a USB module, the display glyphs and the play-file check: pure code.
#include <algorithm>
#include <cstring>

#include "core/ByteOrder.h"
#include "x86/UUsbModules.h"

namespace orv::x86 {
namespace {

// sync, address, command, count byte, then the data (count: the data's length unless given).
TFrame WithData(std::uint8_t address, std::uint8_t command, std::span<const std::uint8_t> data,
                int count = -1) {
  TFrame f(4 + data.size());
  f[0] = kSync;
  f[1] = address;
  f[2] = command;
  f[3] = static_cast<std::uint8_t>(count < 0 ? data.size() : static_cast<std::size_t>(count));
  std::copy(data.begin(), data.end(), f.begin() + 4);
  return f;
}

TFrame PaddedText(std::uint8_t command, std::string_view text, std::size_t width) {
  std::uint8_t chars[kDescriptionChars];
  std::memset(chars, ' ', width);
  std::memcpy(chars, text.data(), std::min(width, text.size()));
  return WithData(kModuleAddress, command, std::span<const std::uint8_t>(chars, width));
}

std::uint8_t DtmfCode(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c == '*') return 0x0B;
  if (c == '#') return 0x0C;
  return 0xFF;
}

struct TLetterGlyph {
  std::uint8_t code;
  TGlyph rows;
};
// Capital Ę (0xCA) has none.
constexpr TLetterGlyph kLetters[] = {
    {0x8C, {0x0F, 0x12, 0x14, 0x0E, 0x01, 0x01, 0x1E, 0x00}},  // Ś
    {0x8F, {0x1F, 0x05, 0x0A, 0x04, 0x08, 0x10, 0x1F, 0x00}},  // Ź
    {0x9C, {0x02, 0x04, 0x0E, 0x10, 0x0E, 0x01, 0x1E, 0x00}},  // ś
    {0x9F, {0x02, 0x04, 0x1F, 0x02, 0x04, 0x08, 0x1F, 0x00}},  // ź
    {0xA3, {0x10, 0x10, 0x14, 0x18, 0x10, 0x10, 0x1F, 0x00}},  // Ł
    {0xA5, {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x02}},  // Ą
    {0xAF, {0x1F, 0x01, 0x02, 0x0E, 0x08, 0x10, 0x1F, 0x00}},  // Ż
    {0xB3, {0x0C, 0x04, 0x05, 0x06, 0x0C, 0x04, 0x0E, 0x00}},  // ł
    {0xB9, {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F, 0x02}},  // ą
    {0xBF, {0x04, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F, 0x00}},  // ż
    {0xC6, {0x0E, 0x13, 0x14, 0x10, 0x10, 0x11, 0x0E, 0x00}},  // Ć
    {0xD1, {0x13, 0x15, 0x19, 0x15, 0x13, 0x11, 0x11, 0x00}},  // Ń
    {0xD3, {0x0E, 0x13, 0x15, 0x11, 0x11, 0x11, 0x0E, 0x00}},  // Ó
    {0xE6, {0x02, 0x04, 0x0F, 0x10, 0x10, 0x10, 0x0F, 0x00}},  // ć
    {0xEA, {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E, 0x02}},  // ę
    {0xF1, {0x01, 0x02, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00}},  // ń
    {0xF3, {0x02, 0x04, 0x0E, 0x11, 0x11, 0x11, 0x0E, 0x00}},  // ó
};

constexpr std::uint16_t kWavALaw = 6;
constexpr std::uint32_t kWavRate = 8000;

}  // namespace

const TGlyph kMarkerGlyph{0x1F, 0x17, 0x13, 0x11, 0x11, 0x13, 0x17, 0x1F};
const std::array<TGlyph, 8> kSlotGlyphs{{
    {0x1F, 0x1B, 0x13, 0x1B, 0x1B, 0x1B, 0x11, 0x1F},
    {0x1F, 0x11, 0x15, 0x1D, 0x1B, 0x17, 0x11, 0x1F},
    {0x1F, 0x11, 0x1D, 0x19, 0x1D, 0x1D, 0x11, 0x1F},
    {0x1F, 0x15, 0x15, 0x11, 0x1D, 0x1D, 0x1D, 0x1F},
    {0x1F, 0x11, 0x17, 0x11, 0x1D, 0x1D, 0x11, 0x1F},
    {0x1F, 0x11, 0x17, 0x11, 0x15, 0x15, 0x11, 0x1F},
    {0x1F, 0x11, 0x1D, 0x19, 0x1B, 0x1B, 0x1B, 0x1F},
    {0x1F, 0x11, 0x15, 0x11, 0x15, 0x15, 0x11, 0x1F},
}};

TFrame BuildCommand(std::uint8_t address, std::uint8_t command) { return {kSync, address, command}; }

std::uint8_t CardAddress(std::uint8_t card) { return static_cast<std::uint8_t>((card - 1) * 8); }
std::uint8_t ChannelAddress(std::uint16_t channel) { return static_cast<std::uint8_t>((channel - 1) % 32); }

TFrame BuildLineCommand(std::uint8_t address, std::uint8_t code) {
  const std::uint8_t data[1] = {code};
  return WithData(address, kCmdLine, data);
}

TFrame BuildDtmf(std::uint8_t address, std::string_view digits) {
  std::uint8_t data[8];
  std::memset(data, 0xFF, sizeof data);
  for (std::size_t i = 0; i < 7 && i < digits.size(); ++i) data[i] = DtmfCode(digits[i]);
  return WithData(address, kCmdDtmf, data);
}

TFrame BuildPlayAudio(std::uint8_t address, std::span<const std::uint8_t> audio) {
  TFrame f = WithData(address, kCmdPlayAudio, audio.first(std::min(audio.size(), kPlayBlockMax)));
  for (std::size_t i = 4; i < f.size(); ++i)
    if (f[i] == kSync) f[i] = 0x55;
  return f;
}

TFrame BuildDescription(std::string_view text) { return PaddedText(kCmdDescription, text, kDescriptionChars); }
TFrame BuildBanner(std::string_view text) { return PaddedText(kCmdBanner, text, kBannerChars); }

TFrame BuildGlyph(std::uint8_t position, std::span<const std::uint8_t> rows) {
  std::uint8_t data[1 + kGlyphRows] = {position};
  std::memcpy(data + 1, rows.data(), std::min(rows.size(), kGlyphRows));
  // The count byte counts the eight rows; the position byte rides in front of them.
  return WithData(kModuleAddress, kCmdGlyph, data, kGlyphRows);
}

TFrame BuildPriProgram(std::span<const std::uint8_t, kPriProgramBytes> config) {
  return WithData(kPriAddress, kCmdPriProgram, config);
}

const TGlyph* PolishLetterGlyph(std::uint8_t code) {
  for (const auto& l : kLetters)
    if (l.code == code) return &l.rows;
  return nullptr;
}

TDisplayText BuildDisplayText(std::string_view ansiText) {
  TDisplayText out;
  out.line.assign(ansiText);
  if (out.line.size() < kBannerChars) out.line.resize(kBannerChars, ' ');
  std::array<int, 8> slot;
  slot.fill(-1);  // the letter code an entry holds
  for (char& ch : out.line) {
    const auto code = static_cast<std::uint8_t>(ch);
    if (!PolishLetterGlyph(code)) continue;
    int index = -1;
    for (int i = 0; i < 8 && index < 0; ++i)
      if (slot[i] == code) index = i;
    for (int i = 0; i < 8 && index < 0; ++i)
      if (slot[i] < 0) {
        slot[i] = code;
        index = i;
      }
    if (index >= 0) ch = static_cast<char>(index);
  }
  for (int i = 0; i < 8; ++i)
    if (slot[i] >= 0) out.glyphs.emplace_back(static_cast<std::uint8_t>(i), *PolishLetterGlyph(static_cast<std::uint8_t>(slot[i])));
  return out;
}

bool ParsePlayWav(std::uint64_t fileSize,
                  const std::function<std::size_t(std::uint64_t, std::uint8_t*, std::size_t)>& read,
                  TPlayWav& out) {
  std::uint8_t head[20];
  if (fileSize < sizeof head || read(0, head, sizeof head) != sizeof head) return false;
  const ByteSpan h(head, sizeof head);
  if (std::memcmp(head + 12, "fmt ", 4) != 0) return false;
  const std::uint32_t fmtLen = LoadLe32(h, 16);
  std::uint64_t at = sizeof head;
  if (fmtLen < 16 || fmtLen > fileSize - at) return false;
  std::uint8_t fmt[16];
  if (read(at, fmt, sizeof fmt) != sizeof fmt) return false;
  const ByteSpan f(fmt, sizeof fmt);
  at += fmtLen;
  std::uint8_t chunk[8];
  for (int i = 0; i < 2; ++i) {
    if (fileSize - at < sizeof chunk || read(at, chunk, sizeof chunk) != sizeof chunk) return false;
    at += sizeof chunk;
    const std::uint32_t len = LoadLe32(ByteSpan(chunk, sizeof chunk), 4);
    if (i == 0 && std::memcmp(chunk, "fact", 4) == 0) {
      if (len > fileSize - at) return false;
      at += len;
      continue;
    }
    if (std::memcmp(chunk, "data", 4) != 0) return false;
    if (LoadLe16(f, 0) != kWavALaw || LoadLe16(f, 2) != 1 || LoadLe32(f, 4) != kWavRate ||
        LoadLe32(f, 8) != kWavRate || LoadLe16(f, 12) != 1 || LoadLe16(f, 14) != 8)
      return false;
    out.dataOffset = at;
    out.dataSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(len, fileSize - at));
    return true;
  }
  return false;
}

TFrameClass FrameClassOf(std::uint8_t command) {
  switch (command & 0xF0) {
    case 0x10:
    case 0x50:
    case 0xA0: return TFrameClass::Length;
    case 0x90: return TFrameClass::Short;
    default: return TFrameClass::Unknown;
  }
}

}  // namespace orv::x86
