#include "core/USafeConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UCrc32.h"

namespace orv {
namespace {

void LogStoreEvent(const StoreName& sn, const std::string& message) {
  AppendFilesLog(sn.folder, message);
}

// Reads the header of a copy; false when it is short or not ours.
bool ReadHeader(int fd, TSafeConfigHeader& h) {
  return ReadFully(fd, &h, sizeof h) == sizeof h &&
         std::memcmp(h.Magic, kSafeConfigMagic, sizeof h.Magic) == 0;
}

bool NewestBackupMatches(const std::vector<std::string>& copies, std::int32_t len,
                         std::uint32_t crc) {
  if (copies.empty()) return false;
  const int fd = ::open(copies.back().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  TSafeConfigHeader h{};
  const bool ok = ReadHeader(fd, h) && h.DataLength == len && h.DataCrc32 == crc;
  ::close(fd);
  return ok;
}

bool Compress(const void* data, std::int32_t len, std::vector<unsigned char>& out) {
  const uLong srcLen = len > 0 ? static_cast<uLong>(len) : 0;
  uLongf outLen = compressBound(srcLen);
  out.resize(outLen);
  if (compress2(out.data(), &outLen, static_cast<const Bytef*>(data), srcLen,
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  out.resize(outLen);
  return true;
}

// Inflates exactly len bytes; a stream that is damaged, shorter or longer fails.
bool Inflate(const std::vector<unsigned char>& in, void* dest, std::int32_t len) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = static_cast<Bytef*>(dest);
  zs.avail_out = static_cast<uInt>(len);
  int rc = inflate(&zs, Z_FINISH);
  if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
    // The output is full: the stream must end right here, not carry more data.
    unsigned char extra;
    zs.next_out = &extra;
    zs.avail_out = 1;
    rc = inflate(&zs, Z_FINISH);
    if (zs.avail_out == 0) rc = Z_DATA_ERROR;
  }
  const bool ok = rc == Z_STREAM_END && zs.total_out == static_cast<uLong>(len);
  inflateEnd(&zs);
  return ok;
}

bool IsStamp(std::string_view s) {
  return s.size() == 14 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void AppendFilesLog(const std::string& folder, const std::string& message) {
  const TDateTime now = Now();
  const std::string line =
      FormatShortDate(now) + " " + FormatLongTime(now) + "  " + ToAnsi(message) + "\r\n";
  const int fd =
      ::open((folder + "Files.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)WriteFully(fd, line.data(), line.size());
  ::close(fd);
}

StoreName SplitStoreName(const std::string& fileName) {
  StoreName sn;
  const std::size_t slash = fileName.rfind('/');
  sn.folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) {
    sn.ext = base.substr(dot);
    base.resize(dot);
  }
  sn.prefix = "_" + base;
  sn.storeFolder = sn.folder + "_Store/";
  return sn;
}

std::vector<std::string> ListStoreBackups(const std::string& fileName) {
  const StoreName sn = SplitStoreName(fileName);
  std::vector<std::string> names;
  DIR* dir = ::opendir(sn.storeFolder.empty() ? "." : sn.storeFolder.c_str());
  if (!dir) return names;
  const std::size_t want = sn.prefix.size() + 14 + sn.ext.size();
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n(e->d_name);
    if (n.size() != want || n.front() == '.') continue;
    // "_" + exactly this name + 14 digits + exactly this extension: the copies of NetUsers.K5P
    // share a prefix with those of Net.K5P but not this form.
    if (!SameNameNoCase(n.substr(0, sn.prefix.size()), sn.prefix) ||
        !IsStamp(n.substr(sn.prefix.size(), 14)) ||
        !SameNameNoCase(n.substr(sn.prefix.size() + 14), sn.ext))
      continue;
    const std::string full = sn.storeFolder + std::string(n);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(n);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  for (auto& n : names) n = sn.storeFolder + n;
  return names;
}

bool WriteFileAtomic(const std::string& path, const void* data, std::size_t len, unsigned mode) {
  const std::string tmp = path + ".tmp~";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = WriteFully(fd, data, len) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool SafeConfigSave(const std::string& fileName, const void* data, std::int32_t len) {
  const StoreName sn = SplitStoreName(fileName);
  const std::size_t size = len > 0 ? static_cast<std::size_t>(len) : 0;
  const std::uint32_t crc = Crc32(data, len);
  bool copyHeld = true;
  if (!NewestBackupMatches(ListStoreBackups(fileName), len, crc)) {
    std::vector<unsigned char> z;
    if (Compress(data, len, z) && !z.empty()) {
      TSafeConfigHeader h{};
      std::memcpy(h.Magic, kSafeConfigMagic, sizeof h.Magic);
      h.DataLength = len;
      h.DataCrc32 = crc;
      h.CompressedLength = static_cast<std::int32_t>(z.size());
      const TDateTime now = Now();
      h.SavedAt = now;
      ::mkdir(sn.storeFolder.c_str(), 0700);
      const DateParts p = DecodeDateTime(now);
      const std::string copy = sn.storeFolder + sn.prefix + ZeroPad(p.year, 4) +
                               ZeroPad(p.month, 2) + ZeroPad(p.day, 2) + ZeroPad(p.hour, 2) +
                               ZeroPad(p.minute, 2) + ZeroPad(p.second, 2) + sn.ext;
      std::vector<unsigned char> whole(sizeof h + z.size());
      std::memcpy(whole.data(), &h, sizeof h);
      std::memcpy(whole.data() + sizeof h, z.data(), z.size());
      copyHeld = WriteFileAtomic(copy, whole.data(), whole.size());
    } else {
      copyHeld = false;
    }
    // Without its copy the next load would find the file's CRC unknown to the newest copy and
    // roll the save back: the caller must learn that this save will not hold.
    if (!copyHeld) LogStoreEvent(sn, fileName + " BackupWriteError");
  }
  if (!WriteFileAtomic(fileName, data, size)) {
    LogStoreEvent(sn, fileName + " FileWriteError");
    return false;
  }
  return copyHeld;
}

bool SafeConfigLoad(const std::string& fileName, void* dest, std::int32_t len) {
  const StoreName sn = SplitStoreName(fileName);
  const std::size_t size = len > 0 ? static_cast<std::size_t>(len) : 0;
  std::memset(dest, 0, size);
  std::size_t got = 0;
  if (const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    got = ReadFully(fd, dest, size);
    ::close(fd);
  }
  bool good = got == size;
  std::uint32_t crc = 0;
  if (good) {
    crc = Crc32(dest, len);
  } else {
    LogStoreEvent(sn, fileName + " FileSizeError");
  }
  const std::vector<std::string> copies = ListStoreBackups(fileName);
  if (good) {
    if (copies.empty()) {
      LogStoreEvent(sn, fileName + " NoFileBackupNoCrcControl");
    } else if (!NewestBackupMatches(copies, len, crc)) {
      LogStoreEvent(sn, fileName + " FileCrcError");
      good = false;
    }
  }
  if (good) return true;

  LogStoreEvent(sn, fileName + " TryFileRestore");
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
    const int fd = ::open(it->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    TSafeConfigHeader h{};
    bool restored = false;
    if (ReadHeader(fd, h) && h.DataLength == len && h.CompressedLength >= 0) {
      // Never trust the header's length further than the bytes that are really there.
      struct stat st {};
      if (::fstat(fd, &st) == 0 &&
          static_cast<std::uint64_t>(st.st_size) >= sizeof h + static_cast<std::uint64_t>(h.CompressedLength)) {
        std::vector<unsigned char> z(static_cast<std::size_t>(h.CompressedLength));
        if (ReadFully(fd, z.data(), z.size()) == z.size()) {
          restored = Inflate(z, dest, len) && Crc32(dest, len) == h.DataCrc32;
        }
      }
    }
    ::close(fd);
    if (restored) {
      LogStoreEvent(sn, "FileRestoreFrom " + *it);
      if (WriteFileAtomic(fileName, dest, size)) LogStoreEvent(sn, fileName + " FileUpdate");
      return true;
    }
  }
  return false;
}

}  // namespace orv
