/*
 * Appends call records of a fixed size to the main, local and per-user register files, and scans
 * the main one to find, mark or archive a day. AppendCallRecord writes a call in one go;
 * CallRegisterTargets and AppendCallRecordTo split that work into a bit mask and an append that
 * can be repeated. The scans share ForEachRecordBlock and work on raw record bytes.
 * FindOldestRecordingDate leaves its result in g_oldest and DeleteOldestRecordingDay acts on that
 * stored date, so the search has to run first.
 */
#include "billing/URegisters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "billing/UDiskReserve.h"
#include "billing/UDriveSpace.h"
#include "billing/UFilterRules.h"
#include "billing/URecordingImage.h"
#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "k6/URecNames.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

constexpr std::uint64_t kRecordBytes = kTRozRecExSize;
// Records read per block of a scan: 1 MiB.
constexpr std::uint64_t kScanRecords = 2048;

// Date and time found by the last FindOldestRecordingDate, 0 before the first one. Atomic, so
// GetOldestRecordingDate can read it without CallRegisterLock.
std::atomic<TDateTime> g_oldest{0};

// Copied with memcpy because the record is raw bytes in a block and the field need not lie at an
// aligned address.
std::uint32_t RecSizeAt(const std::uint8_t* record) {
  std::uint32_t v;
  std::memcpy(&v, record + offsetof(TRozRecEx, RecSize), sizeof v);
  return v;
}

TDateTime DateAt(const std::uint8_t* record) {
  TDateTime v;
  std::memcpy(&v, record + offsetof(TRozRecEx, DataRozmowy), sizeof v);
  return v;
}

// A call without a recording has size 0 and a deleted one carries the mark; neither may hold back
// the oldest date.
bool NamesRecording(std::uint32_t recSize) { return recSize != 0 && recSize != kRecSizeDeleted; }

// Calls visit(block, count, firstIndex) for the whole records of the register in blocks; a block
// that comes short (the file shrank, an I/O error) ends the scan with false.
template <typename Visit>
bool ForEachRecordBlock(int fd, Visit visit) {
  // The count is taken once, so records appended during the scan are not visited. 5000 records
  // come as blocks of 2048, 2048 and 904 with first 0, 2048 and 4096; an empty register returns
  // true without a visit.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const std::uint64_t count = static_cast<std::uint64_t>(st.st_size) / kRecordBytes;
  std::vector<std::uint8_t> block((count < kScanRecords ? count : kScanRecords) * kRecordBytes);
  for (std::uint64_t first = 0; first < count; first += kScanRecords) {
    const std::uint64_t n = count - first < kScanRecords ? count - first : kScanRecords;
    const std::size_t bytes = static_cast<std::size_t>(n * kRecordBytes);
    if (PreadFully(fd, block.data(), bytes, first * kRecordBytes) != bytes) return false;
    // The visitor can stop the scan as well, and the caller then sees the same false as after a
    // failed read.
    if (!visit(block.data(), n, first)) return false;
  }
  return true;
}

// Compared without case because register paths are resolved that way: a user called "LOCAL" would
// otherwise share Local.XR6.
bool IsMainRegisterName(std::string_view name) {
  static constexpr std::string_view kReserved[] = {"Rejestracja", "Local"};
  for (std::string_view r : kReserved)
    if (SameNameNoCase(name, r)) return true;
  return false;
}

}  // namespace

// Reading the size and writing at the offset are two steps, so two writers at once could pick the
// same place; appends have to be serialised by CallRegisterLock.
bool AppendRegisterRecord(const std::string& path, const TRozRecEx& record) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.ok()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  // After the last whole record: a partial one left by a failed writer is overwritten, or every
  // record after it would be read shifted.
  const std::uint64_t at = static_cast<std::uint64_t>(st.st_size) / kRecordBytes * kRecordBytes;
  // On failure the file is cut to the last whole record, which also drops an older partial tail.
  // The result of the cut can be ignored: the next append computes the same offset and overwrites
  // what is left.
  if (PwriteFully(fd.get(), &record, kRecordBytes, at)) return true;
  (void)::ftruncate(fd.get(), static_cast<off_t>(at));
  return false;
}

bool IsUserRegisterName(std::string_view userName) {
  if (userName.empty() || userName == "." || userName == "..") return false;
  for (char c : userName) {
    // Where char is signed, the UTF-8 bytes of a letter such as "Ł" are negative and would pass
    // for control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 32 || u == 127) return false;
  }
  return !IsMainRegisterName(userName);
}

void AppendCallRecord(const TRozRecEx& call) {
  const std::string folder = GetDataFolder();
  // Failures are collected under the lock and journalled after it is released.
  std::vector<std::string> failed;
  {
    MutexLock lock(CallRegisterLock());
    for (const char* name : {kMainRegisterName, kLocalRegisterName})
      if (!AppendRegisterRecord(ResolveNameNoCase(folder, name), call)) failed.emplace_back(name);
  }
  for (const auto& name : failed) WriteLogSys(kLogRegisterFailed + name);

  // Users without recording access cannot locate the audio from their copy; RecPosEx stays.
  TRozRecEx restricted = call;
  restricted.RecSize = 0;
  restricted.RecPos = 0;
  const std::string extension = call.NumerAbonenta.Get();
  for (std::uint8_t user = 1; user <= kNetUserCount; ++user) {
    const std::string name = GetNetUserName(user);
    // An unused user slot has an empty name; otherwise the user's mask decides by the extension of
    // the call.
    if (name.empty() || !MatchValueList(GetNetUserRange(user), extension)) continue;
    if (!IsUserRegisterName(name)) {
      WriteLogSys(kLogRegisterNameRefused + name);
      continue;
    }
    const bool voice = (GetNetUserVoice(user) & 1) != 0;
    const std::string file = name + kRegisterExtension;
    bool ok;
    {
      // Taken anew for each user, so the lock is not held while settings are read or log lines
      // written.
      MutexLock lock(CallRegisterLock());
      ok = AppendRegisterRecord(ResolveNameNoCase(folder, file), voice ? call : restricted);
    }
    if (!ok) WriteLogSys(kLogRegisterFailed + file);
  }
}

namespace {

// The restricted copy a user without recording access gets; RecPosEx stays.
TRozRecEx RestrictedCopy(const TRozRecEx& call) {
  TRozRecEx restricted = call;
  restricted.RecSize = 0;
  restricted.RecPos = 0;
  return restricted;
}

// errno is cleared first so that an old ENOSPC cannot pass for the cause of this failure. The
// second attempt depends on the reserve really being released, and there is no third.
bool AppendOrRetry(const std::string& path, const TRozRecEx& record) {
  errno = 0;
  if (AppendRegisterRecord(path, record)) return true;
  return NoSpaceError(errno) && ReleaseDiskReserve() && AppendRegisterRecord(path, record);
}

}  // namespace

// Compares all bytes of the record, so the caller must pass exactly what was written to that
// register, the restricted copy included. A missing file or a failed read answers false, which
// lets the caller append.
bool RegisterTailHolds(const std::string& path, const TRozRecEx& record, int records) {
  if (records <= 0) return false;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  const std::uint64_t count = static_cast<std::uint64_t>(st.st_size) / kRecordBytes;
  const std::uint64_t n = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(records));
  if (n == 0) return false;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(n * kRecordBytes));
  // Counted back from the whole records, so a partial tail stays out of the comparison: with 5
  // records and 2 asked for, the read starts at record 3.
  if (PreadFully(fd.get(), tail.data(), tail.size(), (count - n) * kRecordBytes) != tail.size())
    return false;
  for (std::uint64_t i = 0; i < n; ++i)
    if (std::memcmp(tail.data() + i * kRecordBytes, &record, kRecordBytes) == 0) return true;
  return false;
}

// Applies the same name and mask tests as AppendCallRecord, but leaves out a refused name without
// a log line.
std::uint64_t CallRegisterTargets(const TRozRecEx& call) {
  std::uint64_t targets = kRegistersBoth;
  const std::string extension = call.NumerAbonenta.Get();
  for (std::uint8_t user = 1; user <= kNetUserCount; ++user) {
    const std::string name = GetNetUserName(user);
    if (name.empty() || !MatchValueList(GetNetUserRange(user), extension)) continue;
    if (!IsUserRegisterName(name)) continue;
    // User 1 gets bit 2 and user 32 bit 33, so the shifted 1 has to be 64 bits wide.
    targets |= std::uint64_t{1} << (1 + user);
  }
  return targets;
}

// A register that fails keeps its bit clear in the result. Passing that result back as written
// repeats just the missing appends.
std::uint64_t AppendCallRecordTo(const TRozRecEx& call, std::uint64_t targets, std::uint64_t written,
                                 int tailRecords) {
  const std::string folder = GetDataFolder();
  const TRozRecEx restricted = RestrictedCopy(call);
  for (int bit = 0; bit < 2 + kNetUserCount; ++bit) {
    const std::uint64_t mask = std::uint64_t{1} << bit;
    if ((targets & mask) == 0 || (written & mask) != 0) continue;
    std::string file;
    const TRozRecEx* record = &call;
    if (bit == 0) {
      file = kMainRegisterName;
    } else if (bit == 1) {
      file = kLocalRegisterName;
    } else {
      // Reverses the shift in CallRegisterTargets: bit 2 is user 1. The mask holds the number and
      // not the name, so the name is read again here.
      const auto user = static_cast<std::uint8_t>(bit - 1);
      const std::string name = GetNetUserName(user);
      if (!IsUserRegisterName(name)) {
        written |= mask;  // renamed meanwhile: nothing can be written for it
        continue;
      }
      file = name + kRegisterExtension;
      if ((GetNetUserVoice(user) & 1) == 0) record = &restricted;
    }
    const std::string path = ResolveNameNoCase(folder, file);
    // The tail is searched for the same copy that would be appended; a hit sets the bit without
    // touching the file.
    if (RegisterTailHolds(path, *record, tailRecords) || AppendOrRetry(path, *record))
      written |= mask;
  }
  return written;
}

// ---- scans ------------------------------------------------------------------------------------

TDateTime ScanOldestRecordingDate(int fd, TDateTime start) {
  // Beginning at start means that later dates are ignored, and with none earlier start itself
  // comes back. After a failed read the result covers the blocks seen so far.
  TDateTime oldest = start;
  (void)ForEachRecordBlock(fd, [&](const std::uint8_t* block, std::uint64_t n, std::uint64_t) {
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint8_t* r = block + i * kRecordBytes;
      if (!NamesRecording(RecSizeAt(r))) continue;
      const TDateTime d = DateAt(r);
      // A NaN date compares false here and is passed over.
      if (d < oldest) oldest = d;
    }
    return true;
  });
  return oldest;
}

// Can be repeated after a failure: records already marked are counted again but not rewritten. A
// failure in a later block leaves the marks of earlier blocks in the file.
std::int64_t MarkRegisterDay(int fd, TDateTime day) {
  const double target = DayOf(day);
  std::int64_t matched = 0;
  bool writeOk = true;
  const bool readOk = ForEachRecordBlock(fd, [&](std::uint8_t* block, std::uint64_t n,
                                                 std::uint64_t first) {
    // Changed records are written back in runs of neighbours, each run in one write.
    std::uint64_t runStart = 0, runEnd = 0;  // [runStart, runEnd) within the block
    auto flush = [&] {
      if (runEnd > runStart &&
          !PwriteFully(fd, block + runStart * kRecordBytes, (runEnd - runStart) * kRecordBytes,
                       (first + runStart) * kRecordBytes))
        writeOk = false;
      runStart = runEnd = 0;
    };
    for (std::uint64_t i = 0; i < n; ++i) {
      std::uint8_t* r = block + i * kRecordBytes;
      if (DayOf(DateAt(r)) != target) continue;
      ++matched;
      // Counted above but not written, so such a record also ends the current run.
      if (RecSizeAt(r) == kRecSizeDeleted) continue;
      const std::uint32_t deleted = kRecSizeDeleted;
      std::memcpy(r + offsetof(TRozRecEx, RecSize), &deleted, sizeof deleted);
      // A gap since the last changed record closes the run. Changes at 2, 3 and 5 give the writes
      // [2, 4) and [5, 6), the second one from the flush after the loop.
      if (runEnd != i) flush();
      if (runEnd == runStart) runStart = i;
      runEnd = i + 1;
    }
    flush();
    // A failed write stops the scan here, before further blocks are changed.
    return writeOk;
  });
  return readOk && writeOk ? matched : -1;
}

// Gathers the matches of one block and writes them together, which keeps register order. On -1 the
// records already written stay in out, and removing them is up to the caller.
std::int64_t CopyRegisterDay(int fd, TDateTime day, int out) {
  const double target = DayOf(day);
  std::int64_t copied = 0;
  std::vector<std::uint8_t> pending;
  const bool ok = ForEachRecordBlock(fd, [&](const std::uint8_t* block, std::uint64_t n,
                                             std::uint64_t) {
    pending.clear();
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint8_t* r = block + i * kRecordBytes;
      if (DayOf(DateAt(r)) != target) continue;
      pending.insert(pending.end(), r, r + kRecordBytes);
      ++copied;
    }
    return pending.empty() || WriteFully(out, pending.data(), pending.size());
  });
  return ok ? copied : -1;
}

// ---- the permanent register ---------------------------------------------------------------------

TDateTime FindOldestRecordingDate() {
  // Serves as the upper bound and as the answer when the register cannot be opened, so the stored
  // date is replaced in either case.
  const TDateTime now = Now();
  TDateTime oldest = now;
  UniqueFd fd(::open(ResolveNameNoCase(GetDataFolder(), kMainRegisterName).c_str(),
                     O_RDONLY | O_CLOEXEC));
  if (fd.ok()) oldest = ScanOldestRecordingDate(fd.get(), now);
  g_oldest.store(oldest);
  return oldest;
}

TDateTime GetOldestRecordingDate() { return g_oldest.load(); }

std::int64_t DeleteOldestRecordingDay() {
  // Still has its time of day; MarkRegisterDay cuts it off on both sides of the comparison.
  const TDateTime day = g_oldest.load();
  std::int64_t marked = 0;
  UniqueFd fd(::open(ResolveNameNoCase(GetDataFolder(), kMainRegisterName).c_str(),
                     O_RDWR | O_CLOEXEC));
  if (fd.ok()) {
    marked = MarkRegisterDay(fd.get(), day);
    // Records that could not all be marked would name audio that is gone: the day file stays.
    if (marked < 0) {
      WriteLogSys(std::string(kLogRegisterFailed) + kMainRegisterName);
      return marked;
    }
  }
  // Records are marked before the file goes. Stopping between the two leaves audio that no record
  // names, not records whose audio is missing.
  const std::string main = GetRecMainDir();
  if (!main.empty()) {
    // The folder prefix is cut off so that only the file name is looked up without case.
    const std::string dayFile = DayRecordingFileName(day, 0);
    ::unlink(ResolveNameNoCase(main, dayFile.substr(main.size())).c_str());
  }
  return marked;
}

// The room check comes before any file is created, so a refusal leaves the archive folder as it
// was.
bool ArchiveRegisterDay(const std::string& archiveFolder, TDateTime date, bool withRecordings) {
  const std::string main = GetRecMainDir();
  std::string dayFile;
  if (!main.empty()) {
    const std::string named = DayRecordingFileName(date, 0);
    dayFile = ResolveNameNoCase(main, named.substr(main.size()));
  }
  struct stat st {};
  // A day without a day file is archived with its records alone and does not count as a failure.
  const bool haveDay = withRecordings && !dayFile.empty() && ::stat(dayFile.c_str(), &st) == 0;
  const std::uint64_t needed =
      kArchiveSpareBytes + (haveDay ? static_cast<std::uint64_t>(st.st_size) : 0);
  if (DriveFreeBytes(archiveFolder) < needed) {
    ShowMessageBox(kArchiveNoRoomText, kArchiveNoRoomCaption, kMbOk | kMbIconError,
                   kArchiveNoRoomTimeoutMs, kIdOk);
    return false;
  }
  // A failed audio copy does not stop the records from being archived; it just turns the result to
  // false.
  bool complete = true;
  if (haveDay && !CopyFileChunked(dayFile, archiveFolder + DayAwaFileName(date), false))
    complete = false;

  const std::string araName = archiveFolder + DayAraFileName(date);
  // An earlier archive of the same day is replaced, not extended.
  UniqueFd ara(::open(araName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!ara.ok()) return false;
  std::int64_t copied = 0;
  UniqueFd reg(::open(ResolveNameNoCase(GetDataFolder(), kMainRegisterName).c_str(),
                      O_RDONLY | O_CLOEXEC));
  if (reg.ok()) copied = CopyRegisterDay(reg.get(), date, ara.get());
  // Closed by hand because close can still report a write error. Release gives up ownership first,
  // so the destructor does not close the descriptor a second time.
  const bool closed = ::close(ara.Release()) == 0;
  if (copied <= 0 || !closed) {
    // An empty archive, or one that did not reach the disk whole, is not left behind.
    ::unlink(araName.c_str());
    // A day without records is a success though no .ARA remains, unless the audio copy failed; a
    // copied of -1 gives false.
    return copied == 0 && complete;
  }
  return complete;
}

}  // namespace orv
