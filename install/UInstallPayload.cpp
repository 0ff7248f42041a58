#include "install/UInstallPayload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UCrc32.h"
#include "install/UZStream.h"

namespace orv {
namespace {

// The magic, back to front. Read through a volatile pointer so the compiler cannot turn it into
// the forward bytes at build time and leave them in the program image.
constexpr char kMagicReversed[kPayloadMagicSize + 1] = "XgMataDsnIadleuQ";

constexpr std::size_t kPieceSize = 256 * 1024;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::array<char, kPayloadMagicSize> PayloadMagic() {
  const volatile char* src = kMagicReversed;
  std::array<char, kPayloadMagicSize> m{};
  for (std::size_t i = 0; i < kPayloadMagicSize; ++i) m[i] = src[kPayloadMagicSize - 1 - i];
  return m;
}

std::string_view GetTabField(std::string_view line, int n) {
  if (n < 0) return {};
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) return {};
    start = tab + 1;
  }
  const std::size_t end = line.find('\t', start);
  if (end == std::string_view::npos) return {};
  return line.substr(start, end - start);
}

std::int32_t FieldToInt(std::string_view text) {
  if (text.empty()) return 0;
  if (text[0] == '$') {
    std::string_view digits = text.substr(1);
    if (digits.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return 0;
      v = v * 16 + static_cast<unsigned>(d);
      if (v > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  bool negative = false;
  std::size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return 0;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    v = v * 10 + (text[i] - '0');
    if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return 0;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return static_cast<std::int32_t>(v);
}

std::uint32_t BufCrc32(const void* data, std::size_t count) {
  return ~Crc32Update(0, data, count);
}

TInstallCatalogEntry ParseCatalogLine(std::string_view line) {
  TInstallCatalogEntry e;
  e.Kinds = std::string(GetTabField(line, kFieldKinds));
  e.FileName = std::string(GetTabField(line, kFieldFileName));
  e.SubDir = std::string(GetTabField(line, kFieldSubDir));
  e.Target = std::string(GetTabField(line, kFieldTarget));
  e.FileSize = FieldToInt(GetTabField(line, kFieldFileSize));
  e.Crc = static_cast<std::uint32_t>(FieldToInt(GetTabField(line, kFieldCrc)));
  e.Offset = FieldToInt(GetTabField(line, kFieldOffset));
  e.Pack = FieldToInt(GetTabField(line, kFieldPack));
  return e;
}

bool EntryHasKind(const TInstallCatalogEntry& entry, int kind) {
  if (kind < 0 || kind > 9) return false;
  return entry.Kinds.find(static_cast<char>('0' + kind)) != std::string::npos;
}

std::vector<std::uint8_t> TExtractedFile::Joined() const {
  std::vector<std::uint8_t> all;
  all.reserve(Size);
  for (const auto& p : Pieces) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TInstallError TInstallPayload::Open(const std::string& path) {
  Release();
  // Read-only: other processes may go on reading and writing the file meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TInstallError::kOpenInstaller;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) {
    ::close(fd);
    return TInstallError::kReadInstaller;
  }
  std::vector<std::uint8_t> file(static_cast<std::size_t>(st.st_size));
  const std::size_t got = ReadFully(fd, file.data(), file.size());
  ::close(fd);
  if (got != file.size()) return TInstallError::kReadInstaller;
  return Parse(std::move(file));
}

TInstallError TInstallPayload::Parse(std::vector<std::uint8_t> file) {
  Release();
  file_ = std::move(file);
  const std::uint64_t size = file_.size();
  // The magic counts only where it starts before the last 17 positions.
  if (size < 18) return TInstallError::kMagic;
  const std::array<char, kPayloadMagicSize> magic = PayloadMagic();
  const std::size_t lastStart = static_cast<std::size_t>(size - 18);
  const void* hit = ::memmem(file_.data(), lastStart + kPayloadMagicSize, magic.data(), magic.size());
  if (hit == nullptr) return TInstallError::kMagic;
  headerPos_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - file_.data());
  // The header must lie whole in the file before its fields are read.
  if (size - headerPos_ < sizeof(TInstallPayloadHeader)) return TInstallError::kDamaged;
  std::memcpy(&header_, file_.data() + headerPos_, sizeof(header_));
  const std::uint64_t end = headerPos_ + sizeof(TInstallPayloadHeader) +
                            std::uint64_t{header_.CatalogSize} + std::uint64_t{header_.DataSize};
  if (end != size) return TInstallError::kDamaged;

  const std::uint64_t catalogPos = headerPos_ + sizeof(TInstallPayloadHeader);
  std::string catalog;
  const TInflateResult r = InflatePieces(
      file_.data() + catalogPos, header_.CatalogSize,
      [&](const std::uint8_t* p, std::size_t n) {
        if (catalog.size() + n > kMaxCatalogBytes) return false;
        catalog.append(reinterpret_cast<const char*>(p), n);
        return true;
      });
  if (r != TInflateResult::kOk || catalog.empty()) return TInstallError::kDecompress;
  dataPos_ = catalogPos + header_.CatalogSize;

  // Lines end in CR LF, a lone CR or a lone LF; a last line needs no end.
  const std::string text = FromAnsi(catalog);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines_.push_back(text.substr(start));
      break;
    }
    lines_.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return TInstallError::kNone;
}

void TInstallPayload::Release() {
  std::vector<std::uint8_t>().swap(file_);
  std::vector<std::string>().swap(lines_);
  header_ = TInstallPayloadHeader{};
  headerPos_ = 0;
  dataPos_ = 0;
}

TInstallError TInstallPayload::CheckRange(const TInstallCatalogEntry& entry) const {
  if (entry.Offset < 0 || entry.Pack < 0) return TInstallError::kDamaged;
  if (std::uint64_t(entry.Offset) + std::uint64_t(entry.Pack) > header_.DataSize)
    return TInstallError::kDamaged;
  return TInstallError::kNone;
}

TInstallError TInstallPayload::Extract(const TInstallCatalogEntry& entry, TExtractedFile& out) const {
  out = TExtractedFile{};
  if (const TInstallError e = CheckRange(entry); e != TInstallError::kNone) return e;
  const std::uint64_t limit = entry.FileSize < 0 ? 0 : static_cast<std::uint64_t>(entry.FileSize);
  bool tooLong = false;
  std::uint32_t crc = 0;  // Crc32Update's register
  const TInflateResult r = InflatePieces(
      file_.data() + dataPos_ + entry.Offset, static_cast<std::size_t>(entry.Pack),
      [&](const std::uint8_t* p, std::size_t n) {
        if (out.Size + n > limit) {
          tooLong = true;
          return false;
        }
        crc = Crc32Update(crc, p, n);
        out.Size += n;
        while (n != 0) {
          if (out.Pieces.empty() || out.Pieces.back().size() == kPieceSize) {
            out.Pieces.emplace_back();
            out.Pieces.back().reserve(kPieceSize);
          }
          auto& piece = out.Pieces.back();
          const std::size_t take = std::min(n, kPieceSize - piece.size());
          piece.insert(piece.end(), p, p + take);
          p += take;
          n -= take;
        }
        return true;
      });
  if (tooLong) {
    out = TExtractedFile{};
    return TInstallError::kFileSize;
  }
  if (r != TInflateResult::kOk) {
    out = TExtractedFile{};
    return TInstallError::kDecompress;
  }
  out.Crc = ~crc;
  if (entry.FileSize < 0 || out.Size != static_cast<std::uint64_t>(entry.FileSize)) {
    out = TExtractedFile{};
    return TInstallError::kFileSize;
  }
  if (out.Crc != entry.Crc) {
    out = TExtractedFile{};
    return TInstallError::kFileCrc;
  }
  return TInstallError::kNone;
}

}  // namespace orv
