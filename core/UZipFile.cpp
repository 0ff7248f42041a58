#include "core/UZipFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UCrc32.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

constexpr const char* kIndexError = "Index out of range.";

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

template <typename T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A reader that never reads past the end of its bytes.
class Reader {
 public:
  explicit Reader(const std::string& d) : d_(d) {}
  template <typename T>
  bool Get(T& v) {
    if (d_.size() - pos_ < sizeof v) return false;
    std::memcpy(&v, d_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return true;
  }
  bool Bytes(std::size_t n, std::string& out) {
    if (d_.size() - pos_ < n) return false;
    out.assign(d_, pos_, n);
    pos_ += n;
    return true;
  }

 private:
  const std::string& d_;
  std::size_t pos_ = 0;
};

// Raw deflate of the bytes, the form a ZIP member holds.
std::string Deflate(const std::string& value) {
  uLongf len = compressBound(static_cast<uLong>(value.size()));
  std::string z(len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &len,
                reinterpret_cast<const Bytef*>(value.data()), static_cast<uLong>(value.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK || len <= 6)
    return {};
  // Without the zlib stream's 2-byte header and its 4-byte Adler-32.
  return z.substr(2, len - 6);
}

// Inflates raw deflate data until `size` bytes came out; empty when fewer do. The output grows
// with what really comes out: a forged size in a header cannot make us allocate gigabytes.
std::string InflateRaw(const std::string& data, std::uint32_t size) {
  std::string out;
  if (size == 0) return out;
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  char chunk[65536];
  while (out.size() < size) {
    const std::size_t want = std::min<std::size_t>(sizeof chunk, size - out.size());
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = static_cast<uInt>(want);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    out.append(chunk, want - zs.avail_out);
    if (rc != Z_OK) break;  // end of stream, damaged data or no progress
  }
  inflateEnd(&zs);
  if (out.size() != size) out.clear();
  return out;
}

TCommonFileHeader NewHeader(std::size_t nameLen, std::size_t extraLen) {
  TCommonFileHeader h{};
  h.VersionNeededToExtract = 20;
  h.CompressionMethod = 8;
  h.LastModFileTimeDate = DateTimeToDosDateTime(Now());
  h.FilenameLength = static_cast<std::uint16_t>(nameLen);
  h.ExtraFieldLength = static_cast<std::uint16_t>(extraLen);
  return h;
}

void SyncCentral(const TLocalFile& f, TFileHeader& c) {
  c.CentralFileHeaderSignature = kCentralFileHeaderSignature;
  c.VersionMadeBy = 20;
  c.CommonFileHeader = f.CommonFileHeader;
  c.FileCommentLength = 0;
  c.DiskNumberStart = 0;
  c.InternalFileAttributes = 0;
  c.RelativeOffsetOfLocalHeader = 0;
  c.filename = f.filename;
  c.extrafield = f.extrafield;
  c.fileComment.clear();
}

}  // namespace

std::uint32_t DateTimeToDosDateTime(TDateTime t) {
  const DateParts p = DecodeDateTime(t);
  const std::uint32_t date = static_cast<std::uint32_t>(((p.year - 1980) & 0x7F) << 9 |
                                                        p.month << 5 | p.day);
  const std::uint32_t time = static_cast<std::uint32_t>(p.hour << 11 | p.minute << 5 | p.second / 2);
  return date << 16 | time;
}

TDateTime DosDateTimeToDateTime(std::uint32_t dos) {
  const std::uint32_t date = dos >> 16, time = dos & 0xFFFF;
  TDateTime t = 0;
  EncodeDateTime(DateParts{static_cast<int>(1980 + (date >> 9)), static_cast<int>(date >> 5 & 15),
                           static_cast<int>(date & 31), static_cast<int>(time >> 11),
                           static_cast<int>(time >> 5 & 63), static_cast<int>((time & 31) * 2), 0},
                 t);
  return t;
}

void TZipFile::AddFile(const std::string& name, std::uint32_t FAttribute) {
  TLocalFile f;
  f.filename = name;
  f.CommonFileHeader = NewHeader(name.size(), 0);
  TFileHeader c;
  SyncCentral(f, c);
  c.ExternalFileAttributes = FAttribute;
  Files.push_back(std::move(f));
  CentralDirectory.push_back(std::move(c));
}

bool TZipFile::SetUncompressed(int i, const std::string& value, std::string* error) {
  if (i < 0 || i >= Count()) {
    SetError(error, kIndexError);
    return false;
  }
  TLocalFile& f = Files[static_cast<std::size_t>(i)];
  f.CompressedData = Deflate(value);
  f.CommonFileHeader = NewHeader(f.filename.size(), f.extrafield.size());
  f.CommonFileHeader.Crc32 = Crc32Update(0, value.data(), value.size());
  f.CommonFileHeader.CompressedSize = static_cast<std::uint32_t>(f.CompressedData.size());
  f.CommonFileHeader.UncompressedSize = static_cast<std::uint32_t>(value.size());
  SyncCentral(f, CentralDirectory[static_cast<std::size_t>(i)]);
  return true;
}

std::optional<std::string> TZipFile::GetUncompressed(int i, std::string* error) const {
  if (i < 0 || i >= Count()) {
    SetError(error, kIndexError);
    return std::nullopt;
  }
  const TLocalFile& f = Files[static_cast<std::size_t>(i)];
  std::string out = InflateRaw(f.CompressedData, f.CommonFileHeader.UncompressedSize);
  if (Crc32Update(0, out.data(), out.size()) != f.CommonFileHeader.Crc32) {
    SetError(error, "CRC Error in \"" + FromAnsi(f.filename) + "\".");
    return std::nullopt;
  }
  return out;
}

TDateTime TZipFile::GetDateTime(int i) const {
  if (i < 0 || i >= Count()) return 0;
  return DosDateTimeToDateTime(Files[static_cast<std::size_t>(i)].CommonFileHeader.LastModFileTimeDate);
}

bool TZipFile::SetDateTime(int i, TDateTime t) {
  if (i < 0 || i >= Count()) return false;
  Files[static_cast<std::size_t>(i)].CommonFileHeader.LastModFileTimeDate = DateTimeToDosDateTime(t);
  return true;
}

std::string TZipFile::GetName(int i) const {
  if (i < 0 || i >= Count()) return {};
  return Files[static_cast<std::size_t>(i)].filename;
}

bool TZipFile::SetName(int i, const std::string& name) {
  if (i < 0 || i >= Count()) return false;
  TLocalFile& f = Files[static_cast<std::size_t>(i)];
  f.filename = name;
  f.CommonFileHeader.FilenameLength = static_cast<std::uint16_t>(name.size());
  return true;
}

std::string TZipFile::SaveToString() {
  std::string out;
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const TLocalFile& f = Files[i];
    if (i < CentralDirectory.size())
      CentralDirectory[i].RelativeOffsetOfLocalHeader = static_cast<std::uint32_t>(out.size());
    Put(out, f.LocalFileHeaderSignature);
    Put(out, f.CommonFileHeader);
    out += f.filename.substr(0, f.CommonFileHeader.FilenameLength);
    out += f.extrafield.substr(0, f.CommonFileHeader.ExtraFieldLength);
    out += f.CompressedData.substr(0, f.CommonFileHeader.CompressedSize);
  }
  const std::size_t start = out.size();
  for (const TFileHeader& c : CentralDirectory) {
    Put(out, c.CentralFileHeaderSignature);
    Put(out, c.VersionMadeBy);
    Put(out, c.CommonFileHeader);
    Put(out, c.FileCommentLength);
    Put(out, c.DiskNumberStart);
    Put(out, c.InternalFileAttributes);
    Put(out, c.ExternalFileAttributes);
    Put(out, c.RelativeOffsetOfLocalHeader);
    out += c.filename;
    out += c.extrafield;
    out += c.fileComment;
  }
  TEndOfCentralDir& e = EndOfCentralDirectory;
  e.EndOfCentralDirSignature = kEndOfCentralDirSignature;
  e.NumberOfThisDisk = 0;
  e.NumberOfTheDiskWithTheStart = 0;
  e.TotalNumberOfEntriesOnThisDisk = static_cast<std::uint16_t>(Count());
  e.TotalNumberOfEntries = static_cast<std::uint16_t>(Count());
  e.SizeOfTheCentralDirectory = static_cast<std::uint32_t>(out.size() - start);
  e.OffsetOfStartOfCentralDirectory = static_cast<std::uint32_t>(start);
  e.ZipfileCommentLength = static_cast<std::uint16_t>(ZipFileComment.size());
  Put(out, e);
  out += ZipFileComment;
  return out;
}

bool TZipFile::SaveToFile(const std::string& path) {
  const std::string data = SaveToString();
  return WriteFileAtomic(path, data.data(), data.size(), 0600);
}

void TZipFile::LoadFromString(const std::string& data) {
  Reader r(data);
  std::uint32_t word = 0;
  do {
    if (!r.Get(word)) return;
  } while (word != kLocalFileHeaderSignature);
  while (word == kLocalFileHeaderSignature) {
    TLocalFile f;
    if (!r.Get(f.CommonFileHeader) || !r.Bytes(f.CommonFileHeader.FilenameLength, f.filename) ||
        !r.Bytes(f.CommonFileHeader.ExtraFieldLength, f.extrafield) ||
        !r.Bytes(f.CommonFileHeader.CompressedSize, f.CompressedData))
      return;
    Files.push_back(std::move(f));
    if (!r.Get(word)) return;
  }
  while (word == kCentralFileHeaderSignature) {
    TFileHeader c;
    if (!r.Get(c.VersionMadeBy) || !r.Get(c.CommonFileHeader) || !r.Get(c.FileCommentLength) ||
        !r.Get(c.DiskNumberStart) || !r.Get(c.InternalFileAttributes) ||
        !r.Get(c.ExternalFileAttributes) || !r.Get(c.RelativeOffsetOfLocalHeader) ||
        !r.Bytes(c.CommonFileHeader.FilenameLength, c.filename) ||
        !r.Bytes(c.CommonFileHeader.ExtraFieldLength, c.extrafield) ||
        !r.Bytes(c.FileCommentLength, c.fileComment))
      return;
    // Central entries beyond the members have nothing to describe: they are dropped.
    if (CentralDirectory.size() < Files.size()) CentralDirectory.push_back(std::move(c));
    if (!r.Get(word)) return;
  }
  if (word != kEndOfCentralDirSignature) return;
  TEndOfCentralDir e{};
  e.EndOfCentralDirSignature = word;
  if (!r.Get(e.NumberOfThisDisk) || !r.Get(e.NumberOfTheDiskWithTheStart) ||
      !r.Get(e.TotalNumberOfEntriesOnThisDisk) || !r.Get(e.TotalNumberOfEntries) ||
      !r.Get(e.SizeOfTheCentralDirectory) || !r.Get(e.OffsetOfStartOfCentralDirectory) ||
      !r.Get(e.ZipfileCommentLength))
    return;
  EndOfCentralDirectory = e;
  std::string comment;
  if (r.Bytes(e.ZipfileCommentLength, comment)) ZipFileComment = comment;
}

bool TZipFile::LoadFromFile(const std::string& path) {
  std::string data;
  if (!ReadWholeFile(path, data)) return false;
  LoadFromString(data);
  return true;
}

void ZipAddFileFromDisk(TZipFile& zip, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  std::string content;
  bool whole = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    content.resize(static_cast<std::size_t>(st.st_size));
    whole = ReadFully(fd, content.data(), content.size()) == content.size();
  }
  ::close(fd);
  if (!whole) return;
  const std::size_t slash = path.rfind('/');
  const std::string bare = slash == std::string::npos ? path : path.substr(slash + 1);
  zip.AddFile(ToAnsi(bare), 0);
  zip.SetUncompressed(zip.Count() - 1, content);
}

void ZipAddFilesByMask(TZipFile& zip, const std::string& mask, const std::string& folder) {
  if (folder.empty()) return;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;  // hidden
    if (::fnmatch(mask.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    struct stat st {};
    const std::string full = IncludeTrailingSlash(folder) + e->d_name;
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  // The order of a case-insensitive file system's listing.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  for (const auto& n : names) ZipAddFileFromDisk(zip, IncludeTrailingSlash(folder) + n);
}

bool BackupConfiguration(const std::string& dataFolder, const std::string& promptsFolder,
                         const std::string& programsFolder) {
  MutexLock lock(CallRegisterLock());
  const DateParts p = DecodeDateTime(Now());
  const std::string name = "Rera_" + ZeroPad(p.year, 4) + ZeroPad(p.month, 2) + ZeroPad(p.day, 2) +
                           ZeroPad(p.hour, 2) + ZeroPad(p.minute, 2) + ZeroPad(p.second, 2) +
                           ".K5AA";
  TZipFile zip;
  for (const char* mask : {"*.K5P", "*.PRX", "*.TRF", "*.SWX", "*.CLI", "*.K5X", "*.K5XX"})
    ZipAddFilesByMask(zip, mask, dataFolder);
  ZipAddFilesByMask(zip, "*.WAV", promptsFolder);
  ZipAddFilesByMask(zip, "*.K6Z", programsFolder);
  if (zip.SaveToFile(dataFolder + name)) return true;
  // A backup that could not be written must not undo the save that asked for it: it is
  // journalled and reported, never thrown.
  AppendFilesLog(dataFolder, dataFolder + name + " BackupWriteError");
  return false;
}

}  // namespace orv
