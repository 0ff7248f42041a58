#include "billing/UDayFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "billing/UDiskReserve.h"
#include "billing/UDriveSpace.h"
#include "billing/URecordingImage.h"
#include "billing/URegisters.h"
#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "k6/UChannelRecording.h"
#include "k6/URecNames.h"
#include "k6/UWavForm.h"
#include "platform/FolderFile.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

void NoAudio(TRozRecEx& call) {
  call.RecSize = kRecSizeDeleted;
  call.RecPos = 0;
  call.RecPosEx = 0;
}

void RemoveFile(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

// The file `path` names in its folder, as it exists there letter case aside.
std::string Resolved(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ResolveNameNoCase("", path);
  return ResolveNameNoCase(path.substr(0, slash + 1), path.substr(slash + 1));
}

int OpenOrCreate(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

bool ShareCopyMode(std::uint8_t exportMode) {
  return exportMode == 1 || exportMode == 5 || exportMode == 7;
}

bool Forbidden(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// The target of a store in mode Store: the day file of the first recordings folder that is set,
// writable and has more free room than the image. unwritable: no target, and every folder that
// had room was read-only or forbidden (none lacked room). chosen: the folder 0-2 opened.
int OpenDayTarget(TDateTime date, std::uint64_t imageBytes, std::string& path, bool& unwritable,
                  int& chosen) {
  bool roomless = false, forbidden = false;
  for (int f = 0; f < 3; ++f) {
    const std::string folder = RecordingFolder(f);
    if (folder.empty()) continue;
    TDriveSpace drive;
    if (!QueryDriveSpace(folder, drive)) continue;
    if (drive.ReadOnly) {
      forbidden = true;
      continue;
    }
    // On the data folder's drive the room of the registers' reserve stays free.
    if (drive.FreeBytes <= imageBytes + DiskReserveMargin(folder)) {
      roomless = true;
      continue;
    }
    path = Resolved(DayRecordingFileName(date, f));
    const int fd = OpenOrCreate(path);
    if (fd >= 0) {
      chosen = f;
      return fd;
    }
    if (Forbidden(errno)) forbidden = true;
  }
  unwritable = forbidden && !roomless;
  return -1;
}

// The file of a place noted by an earlier run, opened when it reaches past the noted offset
// (otherwise nothing of the image can be there) and the mode still stores there.
bool OpenNotedPlace(const TImagePlace& noted, StoreMode mode, TDateTime date, UniqueFd& fd,
                    std::string& path) {
  if (mode == StoreMode::Store && noted.At >= kImageDayFolder && noted.At < kImageDayFolder + 3) {
    const int folder = noted.At - kImageDayFolder;
    if (RecordingFolder(folder).empty()) return false;
    path = Resolved(DayRecordingFileName(date, folder));
  } else if (mode == StoreMode::Export && noted.At == kImageExportDay && !GetExportDir().empty()) {
    path = Resolved(RemoteDayRecordingFileName(date));
  } else {
    return false;
  }
  fd.Reset(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct stat st {};
  if (fd.ok() && ::fstat(fd.get(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > noted.Offset)
    return true;
  fd.Close();
  return false;
}

bool IsDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool ParseHex64(std::string_view s, std::uint64_t& out) {
  out = 0;
  for (char c : s) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    out = out << 4 | static_cast<std::uint64_t>(v);
  }
  return true;
}

bool IsDayFileName(std::string_view n) {
  auto ci = [&](std::size_t at, std::string_view what) {
    for (std::size_t i = 0; i < what.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(n[at + i])) != what[i]) return false;
    return true;
  };
  return n.size() == 18 && ci(0, "rec_") && n[8] == '_' && n[11] == '_' && ci(14, ".k6q");
}

}  // namespace

std::string RecordingFolder(int folder) {
  switch (folder) {
    case 0: return GetRecMainDir();
    case 1: return GetRecSpare1Dir();
    case 2: return GetRecSpare2Dir();
    default: return {};
  }
}

StoreResult StoreCallRecording(TRozRecEx& call, const TRecordingSlot& recording, StoreMode mode,
                               bool removeLocal, const TStoreAhead* ahead) {
  if (recording.Used == 0) return StoreResult::NoRecording;
  const std::uint16_t channel = recording.Channel;
  const std::string local = recording.FileName.Get();

  const std::uint8_t minSeconds = GetChannelMinCallTime(channel);
  const std::int32_t samples = recording.RecordedSamples;
  if (mode == StoreMode::Drop || (minSeconds != 0 && samples / 8000 < minSeconds)) {
    NoAudio(call);
    if (removeLocal) {
      MutexLock lock(CallRegisterLock());
      RemoveFile(local);
    }
    return StoreResult::Dropped;
  }

  const TDateTime date = call.DataRozmowy;
  const bool shareCopy = mode == StoreMode::Store && ShareCopyMode(GetAutoExportMode());
  const std::string sharedFirst = shareCopy ? SharedRecordingWavName(call, channel) : std::string();
  const std::uint8_t controlMode = GetChannelControlMode(channel);

  ReleasableMutexLock lock(CallRegisterLock());
  // Every way out of the copy below that keeps no audio: the lock is given up before the journal
  // line is written.
  auto fail = [&](const char* line) NO_THREAD_SAFETY_ANALYSIS {
    NoAudio(call);
    lock.Release();
    WriteLogSys(line);
    return StoreResult::Failed;
  };

  UniqueFd src(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
  if (!src.ok()) return fail(kLogLocalOpenFailed);
  TRecFileHeader header;
  TRingPlan plan;
  if (!ReadRingHeader(src.get(), header) ||
      !PlanRingCopy(header, StoreKeepsCallTail(controlMode), call.CzasTrwania, plan))
    return fail(kLogLocalReadFailed);
  if (plan.Available == 0) {
    // A recording that holds no audio gets no image (a header of no samples would be one).
    NoAudio(call);
    src.Close();
    if (removeLocal) RemoveFile(local);
    return StoreResult::NoAudio;
  }
  std::array<std::uint8_t, kWavMaxHeaderBytes> wav{};
  const std::size_t headerBytes =
      BuildWavHeader(header.Format, plan.Available, std::span<std::uint8_t, kWavMaxHeaderBytes>(wav));
  const std::uint64_t imageBytes = headerBytes + static_cast<std::uint64_t>(plan.Available);

  std::string targetPath;
  UniqueFd target;
  TImagePlace place;
  // Where a run that ended after noting the place may have begun (or written) this image.
  bool resumed = ahead != nullptr && OpenNotedPlace(ahead->Noted, mode, date, target, targetPath);
  if (resumed) place = ahead->Noted;
  std::uint64_t offset = 0;
  std::uint64_t before = 0;  // the target's size before this store
  UniqueFd shared;
  bool sharedBroken = false;
  bool writeFailed = false;
  bool foreign = false;  // a resumed store found other bytes than this image's at the place
  std::uint64_t written = 0;
  std::vector<std::uint8_t> existing;
  // Nothing of a broken image stays: the day file ends where it ended before, and a day file that
  // this store created goes again.
  auto cutBack = [&] {
    if (before == 0)
      RemoveFile(targetPath);
    else
      (void)::ftruncate(target.get(), static_cast<off_t>(before));
  };
  // Every byte of the image goes to the target and, while it holds, to the shared copy. Bytes
  // that fall below the target's end (a resumed store only) are compared, not written.
  auto put = [&](std::span<const std::uint8_t> bytes) {
    const std::uint64_t at = offset + written;
    const std::size_t same =
        at < before ? static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), before - at)) : 0;
    if (same > 0) {
      existing.resize(same);
      if (PreadFully(target.get(), existing.data(), same, at) != same ||
          std::memcmp(existing.data(), bytes.data(), same) != 0) {
        foreign = true;
        return false;
      }
    }
    if (same < bytes.size() &&
        !PwriteFully(target.get(), bytes.data() + same, bytes.size() - same, at + same)) {
      writeFailed = true;
      return false;
    }
    if (shared.ok() && !sharedBroken && !PwriteFully(shared.get(), bytes.data(), bytes.size(), written))
      sharedBroken = true;
    written += bytes.size();
    return true;
  };

  for (;;) {
    if (!resumed) {
      bool unwritable = false;
      if (mode == StoreMode::Store) {
        int folder = 0;
        target.Reset(OpenDayTarget(date, imageBytes, targetPath, unwritable, folder));
        place.At = static_cast<std::uint8_t>(kImageDayFolder + folder);
      } else if (!GetExportDir().empty()) {
        targetPath = Resolved(RemoteDayRecordingFileName(date));
        target.Reset(OpenOrCreate(targetPath));
        unwritable = !target.ok() && Forbidden(errno);
        place.At = kImageExportDay;
      }
      if (unwritable) {
        // Nothing claimed and nothing journalled: the caller tries again later.
        NoAudio(call);
        return StoreResult::Unwritable;
      }
      if (!target.ok()) return fail(kLogDayFileCreateFailed);
    }
    struct stat st {};
    if (::fstat(target.get(), &st) != 0) return fail(kLogDayFileWriteFailed);
    before = static_cast<std::uint64_t>(st.st_size);
    offset = resumed ? place.Offset : before;
    if (!resumed) {
      place.Offset = offset;
      if (ahead != nullptr && ahead->Note && !ahead->Note(place)) {
        if (before == 0) RemoveFile(targetPath);
        NoAudio(call);
        return StoreResult::NotNoted;
      }
    }

    if (shareCopy) {
      shared.Reset(::open(sharedFirst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      if (!shared.ok()) WriteLogSys(kLogSharedWavFailed);
    }
    sharedBroken = writeFailed = foreign = false;
    written = 0;
    if (put(std::span<const std::uint8_t>(wav.data(), headerBytes)) &&
        CopyRingAudio(src.get(), plan, put))
      break;
    if (foreign) {
      // Not this image: it goes where a store goes, after everything the file holds.
      target.Close();
      shared.Close();
      resumed = false;
      continue;
    }
    cutBack();
    if (shared.ok()) {
      shared.Close();
      RemoveFile(sharedFirst);
    }
    return fail(writeFailed ? kLogDayFileWriteFailed : kLogLocalReadFailed);
  }
  src.Close();

  call.RecSize = static_cast<std::uint32_t>(written);
  call.RecPos = static_cast<std::uint32_t>(offset);
  call.RecPosEx = static_cast<std::uint32_t>(offset >> 32);

  StoreResult result = StoreResult::Stored;
  if (mode == StoreMode::Export) {
    const std::string callFile = Resolved(RemoteDayCallFileName(date));
    if (!(resumed && RegisterTailHolds(callFile, call, 1)) && !AppendRegisterRecord(callFile, call)) {
      cutBack();
      return fail(kLogExportCallFailed);
    }
    NoAudio(call);
    result = StoreResult::Exported;
  }
  target.Close();

  // A channel whose recording holds next to no audio is watched by the card recovery.
  if (written < kShortRecordingBytes)
    MarkChannelHold(channel, 1);
  else
    ClearChannelHold(channel);

  const bool sharedMade = shared.ok() && !sharedBroken;
  if (shared.ok()) {
    shared.Close();
    if (sharedBroken) {
      RemoveFile(sharedFirst);
      WriteLogSys(kLogSharedWavFailed);
    }
  }
  lock.Release();

  // The shared copy is named after the image's real position, known only now.
  const std::string sharedFinal = sharedMade ? SharedRecordingWavName(call, channel) : std::string();
  lock.Reacquire();
  if (sharedMade && sharedFinal != sharedFirst)
    (void)::rename(sharedFirst.c_str(), sharedFinal.c_str());
  if (removeLocal) RemoveFile(local);
  return result;
}

// ---- client procedures ----------------------------------------------------------------------

bool ParseDayName(std::string_view name, TDayName& out) {
  out = TDayName{};
  if (name.size() != 9 || name[0] < '0' || name[0] > '2' || !IsDigits(name.substr(1))) return false;
  TDayName d;
  d.Folder = name[0] - '0';
  d.Year = Number(name.substr(1, 4));
  d.Month = Number(name.substr(5, 2));
  d.Day = Number(name.substr(7, 2));
  DateParts p;
  p.year = d.Year;
  p.month = d.Month;
  p.day = d.Day;
  TDateTime t;
  if (!EncodeDateTime(p, t)) return false;
  out = d;
  return true;
}

bool ParseSliceName(std::string_view name, TSliceName& out) {
  out = TSliceName{};
  TSliceName s;
  if (name.size() != 41 || !ParseDayName(name.substr(0, 9), s.Day) ||
      !ParseHex64(name.substr(9, 16), s.Offset) || !ParseHex64(name.substr(25, 16), s.Length))
    return false;
  out = s;
  return true;
}

std::string DayNameFile(const TDayName& day) {
  if (RecordingFolder(day.Folder).empty()) return {};
  return Resolved(DayRecordingFileName(EncodeDateTime(day.Year, day.Month, day.Day), day.Folder));
}

void ListRecordingDays(std::vector<std::string>& list, int folder) {
  const std::string dir = RecordingFolder(folder);
  if (dir.empty()) return;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    std::error_code fileEc;
    if (!IsDayFileName(n) || !it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
    list.push_back(n.substr(4, 4) + n.substr(9, 2) + n.substr(12, 2));
  }
}

std::int64_t RecordingDaySize(std::string_view dayName) {
  TDayName day;
  if (!ParseDayName(dayName, day)) return 0;
  const std::string file = DayNameFile(day);
  return file.empty() ? 0 : RegularFileSizeNoFollow(file);
}

TRecordingSlice OpenRecordingSlice(std::string_view sliceName) {
  TRecordingSlice out;
  TSliceName slice;
  if (!ParseSliceName(sliceName, slice)) return out;
  const std::string file = DayNameFile(slice.Day);
  if (file.empty()) return out;
  // A client names the day, never the file: a link planted in the folder is not followed out.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return out;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  out.Handle = fd;
  if (slice.Offset < size) {
    if (::lseek(fd, static_cast<off_t>(slice.Offset), SEEK_SET) < 0) {
      ::close(fd);
      out.Handle = -1;
      return out;
    }
    const std::uint64_t left = size - slice.Offset;
    out.Length = static_cast<std::int64_t>(slice.Length < left ? slice.Length : left);
  }
  return out;
}

bool DeleteRecordingDay(std::string_view dayName) {
  TDayName day;
  if (!ParseDayName(dayName, day)) return false;
  const std::string file = DayNameFile(day);
  return !file.empty() && ::unlink(file.c_str()) == 0;
}

std::uint64_t RecordingDiskFree(int folder) {
  const std::string dir = RecordingFolder(folder);
  return dir.empty() ? 0 : DriveFreeBytes(dir);
}

}  // namespace orv
