#include "core/USafeConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/UCrc32.h"
#include "core/UFiles.h"
#include "core/UTextSetting.h"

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

constexpr std::size_t kStampDigits = 14;
constexpr char kTempSuffix[] = ".tmp~";

// yyyymmddhhmmss of a local date-time.
std::string Stamp(TDateTime t) {
  const DateParts p = DecodeDateTime(t);
  return ZeroPad(p.year, 4) + ZeroPad(p.month, 2) + ZeroPad(p.day, 2) + ZeroPad(p.hour, 2) +
         ZeroPad(p.minute, 2) + ZeroPad(p.second, 2);
}

// The stamp one second after another. A stamp that names no valid time (a file made by hand) is
// counted up as a number; the largest one stays as it is.
std::string NextStamp(const std::string& stamp) {
  auto num = [&](std::size_t at, std::size_t n) { return std::stoi(stamp.substr(at, n)); };
  DateParts p;
  p.year = num(0, 4);
  p.month = num(4, 2);
  p.day = num(6, 2);
  p.hour = num(8, 2);
  p.minute = num(10, 2);
  p.second = num(12, 2);
  TDateTime t = 0;
  if (EncodeDateTime(p, t)) {
    const std::string next = Stamp(t + kOneSecond);
    if (next > stamp && next.size() == kStampDigits) return next;
  }
  std::string next = stamp;
  for (std::size_t i = next.size(); i-- > 0;) {
    if (next[i] != '9') {
      ++next[i];
      return next;
    }
    next[i] = '0';
  }
  return stamp;
}

// The stamp of a new copy: the save's local time, unless the clock stands behind the newest
// copy (set back at the end of daylight-saving time, or corrected). The newest copy is the last
// by name, so a copy named by the clock would then sort before older content and the next load
// would roll this save back: it is named one second after the newest instead.
std::string CopyStamp(TDateTime now, const std::vector<std::string>& copies, const StoreName& sn) {
  const std::string stamp = Stamp(now);
  if (copies.empty()) return stamp;
  const std::string& newest = copies.back();
  const std::string last =
      newest.substr(newest.size() - sn.ext.size() - kStampDigits, kStampDigits);
  return stamp >= last ? stamp : NextStamp(last);
}

// The folder of a path, to flush after a rename in it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes a folder's entries (a rename done in it). A folder that cannot be opened for that, or
// a file system that cannot flush folders (EINVAL), leaves nothing more to do; a failing flush
// is a failure.
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens a temporary file for writing with an exclusive lock held for as long as it is open, so
// that RemoveStaleTempFiles never takes one a live writer holds. When the cleaner removed the
// name between our open and our lock, the file is opened afresh.
int OpenTempLocked(const std::string& tmp, unsigned mode) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(tmp.c_str(), &named) == 0 &&
        SameFile(held, named))
      return fd;
    ::close(fd);
  }
  return -1;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool LoadChecked(const std::string& fileName, void* dest, std::int32_t len, bool exact);

// How far back the journal is searched for what it last said about a file: the tail that a
// start's loads fill many times over, read at every load without cost.
constexpr std::size_t kJournalTailBytes = 64 * 1024;

// The last message of the folder's journal, within its tail, that begins with the file's name
// ("" when there is none). Lines are "date time  message\r\n", the message in Windows-1250.
std::string LastJournalledFor(const std::string& folder, const std::string& fileName) {
  const int fd = ::open((folder + "Files.log").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string tail;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t from = size > kJournalTailBytes ? size - kJournalTailBytes : 0;
    tail.resize(static_cast<std::size_t>(size - from));
    if (::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) tail.clear();
    tail.resize(ReadFully(fd, tail.data(), tail.size()));
  }
  ::close(fd);
  const std::string name = ToAnsi(fileName) + " ";
  std::size_t end = tail.size();
  while (end > 0) {
    std::size_t start = tail.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string_view line(tail.data() + start, end - start);
    end = start > 0 ? start - 1 : 0;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t gap = line.find("  ");
    if (gap == std::string_view::npos) continue;
    const std::string_view message = line.substr(gap + 2);
    if (message.starts_with(name)) return FromAnsi(std::string(message));
  }
  return {};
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
  const std::string tmp = path + kTempSuffix;
  const int fd = OpenTempLocked(tmp, mode);
  if (fd < 0) return false;
  bool ok = WriteFully(fd, data, len) && ::fsync(fd) == 0;
  // Renamed while still locked: the cleaner never sees this name unlocked while it is ours.
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  ok = ::close(fd) == 0 && ok;
  // The rename lives in the folder: until the folder is flushed a power cut can undo it.
  return ok && SyncFolder(FolderOf(path));
}

int RemoveStaleTempFiles(const std::string& folder) {
  int removed = 0;
  for (const std::string& dir : {folder, folder + "_Store/"}) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
      if (EndsWith(e->d_name, kTempSuffix)) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names) {
      const std::string path = dir + n;
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat held {}, named {};
      // Only a regular file that nobody holds: a writer keeps its lock until it has renamed it.
      if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
          ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
          SameFile(held, named) && ::unlink(path.c_str()) == 0) {
        ++removed;
        AppendFilesLog(folder, path + " StaleTempFileRemoved");
      }
      ::close(fd);
    }
  }
  return removed;
}

namespace {

enum class TAside { kDone, kTaken, kFailed };

// Tries name, name-1, name-2, ... until one is done or one fails; the name that was done, or empty.
template <typename Try>
std::string FirstFreeAside(const std::string& name, Try attempt) {
  for (int n = 0; n < 100; ++n) {
    const std::string candidate = n == 0 ? name : name + "-" + std::to_string(n);
    switch (attempt(candidate)) {
      case TAside::kDone: return candidate;
      case TAside::kTaken: continue;
      case TAside::kFailed: return {};
    }
  }
  return {};
}

}  // namespace

std::string KeepDamagedFile(const std::string& fileName) {
  struct stat st {};
  if (::lstat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const StoreName sn = SplitStoreName(fileName);
  const std::string kept = FirstFreeAside(fileName + ".damaged-" + Stamp(Now()), [&](const std::string& name) {
    struct stat taken {};
    if (::lstat(name.c_str(), &taken) == 0) return TAside::kTaken;
    return ::rename(fileName.c_str(), name.c_str()) == 0 ? TAside::kDone : TAside::kFailed;
  });
  if (kept.empty()) {
    LogStoreEvent(sn, fileName + " DamagedFileNotKept");
    return {};
  }
  // Settings files may hold passwords: what is kept is for the owner's eyes only.
  (void)::chmod(kept.c_str(), 0600);
  (void)SyncFolder(FolderOf(fileName));
  LogStoreEvent(sn, fileName + " DamagedFileKeptAs " + kept);
  return kept;
}

std::string CopyFileAside(const std::string& fileName) {
  struct stat st {};
  std::string data;
  if (::lstat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadWholeFile(fileName, data)) return {};
  const StoreName sn = SplitStoreName(fileName);
  const std::string copy = FirstFreeAside(fileName + ".old-" + Stamp(Now()), [&](const std::string& name) {
    // Created anew, never through a link or over a file that is there.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? TAside::kTaken : TAside::kFailed;
    bool ok = WriteFully(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) return TAside::kDone;
    ::unlink(name.c_str());
    return TAside::kFailed;
  });
  if (copy.empty()) {
    LogStoreEvent(sn, fileName + " NotCopiedAside");
    return {};
  }
  (void)SyncFolder(FolderOf(fileName));
  LogStoreEvent(sn, fileName + " CopiedAsideAs " + copy);
  return copy;
}

bool IsPrivateFileName(std::string_view name) {
  auto endsWith = [&](std::string_view tail) {
    return name.size() >= tail.size() && SameNameNoCase(name.substr(name.size() - tail.size()), tail);
  };
  return endsWith(".K5P") || endsWith(".K5AA") || SameNameNoCase(name, kTextSettingsFileName) ||
         SameNameNoCase(name, kClientServerFile);
}

bool SafeConfigLoadOrKeep(const std::string& fileName, void* dest, std::int32_t len) {
  if (SafeConfigLoad(fileName, dest, len)) return true;
  (void)KeepDamagedFile(fileName);
  return false;
}

bool SafeConfigSaveJournalled(const std::string& fileName, const void* data, std::int32_t len) {
  if (SafeConfigSave(fileName, data, len)) return true;
  // The journal of the settings file's own folder: the data folder.
  WriteOvlLogIn(SplitStoreName(fileName).folder, "Błąd zapisu pliku konfiguracji " + fileName + ".",
                0);
  return false;
}

bool SafeConfigSave(const std::string& fileName, const void* data, std::int32_t len) {
  const StoreName sn = SplitStoreName(fileName);
  const std::size_t size = len > 0 ? static_cast<std::size_t>(len) : 0;
  const std::uint32_t crc = Crc32(data, len);
  bool copyHeld = true;
  const std::vector<std::string> copies = ListStoreBackups(fileName);
  if (!NewestBackupMatches(copies, len, crc)) {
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
      const std::string copy =
          sn.storeFolder + sn.prefix + CopyStamp(now, copies, sn) + sn.ext;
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
  return LoadChecked(fileName, dest, len, false);
}

bool SafeConfigLoadExact(const std::string& fileName, void* dest, std::int32_t len) {
  return LoadChecked(fileName, dest, len, true);
}

namespace {

bool LoadChecked(const std::string& fileName, void* dest, std::int32_t len, bool exact) {
  const StoreName sn = SplitStoreName(fileName);
  const std::size_t size = len > 0 ? static_cast<std::size_t>(len) : 0;
  std::memset(dest, 0, size);
  std::size_t got = 0;
  bool otherLength = false;
  bool missing = false;
  if (const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    got = ReadFully(fd, dest, size);
    struct stat st {};
    otherLength =
        exact && (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size);
    ::close(fd);
  } else {
    missing = errno == ENOENT;
  }
  const std::vector<std::string> copies = ListStoreBackups(fileName);
  // A file that was never saved (no copy either) is an optional one its caller fills with
  // defaults: nothing went wrong, so nothing is journalled at every start of such a folder.
  if (missing && copies.empty()) return false;
  bool good = got == size && !otherLength;
  std::uint32_t crc = 0;
  if (good) {
    crc = Crc32(dest, len);
  } else {
    LogStoreEvent(sn, fileName + " FileSizeError");
  }
  if (good) {
    if (copies.empty()) {
      // The same note at every start of an unchanged folder would bury what did change.
      const std::string note = fileName + " NoFileBackupNoCrcControl";
      if (LastJournalledFor(sn.folder, fileName) != note) LogStoreEvent(sn, note);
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
      // The file the copy replaces may hold the only trace of a change the copies never saw:
      // it is kept aside first, and never written over where it could not be.
      struct stat st {};
      const bool present = ::lstat(fileName.c_str(), &st) == 0;
      if ((!present || !KeepDamagedFile(fileName).empty()) && WriteFileAtomic(fileName, dest, size))
        LogStoreEvent(sn, fileName + " FileUpdate");
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace orv
