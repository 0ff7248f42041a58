#include "core/URecFile.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <system_error>

#include "core/DateTime.h"
#include "core/UFiles.h"
#include "core/URecordingState.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using Guard = MutexLock;
constexpr auto kRelaxed = std::memory_order_relaxed;

// One lock per channel for its file and header image: disk writes of different channels never
// wait for each other.
constinit MutexArray<kChannelCount> gFileLocks{lock_ranks::kRecFile};
constinit TRecFileHeader gHeaders[kChannelCount]{};

// Under RecordingStateLock().
constinit std::uint8_t gBuffers[kChannelCount][kRecBufferSize]{};
constinit std::atomic<std::uint16_t> gBufferCounts[kChannelCount]{};

// Under the channel's file lock: whether the recording processor manages the channel's file, and
// the handle it attached (-1 none).
constinit bool gManaged[kChannelCount]{};
constinit std::int64_t gAttached[kChannelCount]{};

constinit std::atomic<RecFileJournalFn> gJournal{&WriteLogSys};
// Set while a channel's writes fail: a disk that stays full is journalled once, not once for
// every audio packet, and again after a write got through.
constinit std::atomic<bool> gFailing[kChannelCount]{};

// The image describes a ring this code initialised: anything else would send writes outside the
// audio area.
bool IsRing(const TRecFileHeader& h) {
  return h.SizeLimit == kRecFileSizeLimit && h.WritePos >= kRecFileHeaderSize &&
         h.WritePos < h.SizeLimit && h.Used >= kRecFileHeaderSize && h.Used <= h.SizeLimit;
}

bool ValidHandle(std::int64_t handle) { return handle >= 0 && handle <= INT_MAX; }

// Under the channel's file lock: the handle may be written.
bool Writable(std::uint16_t channel, std::int64_t handle) {
  return !gManaged[channel - 1] || gAttached[channel - 1] == handle;
}

// Writes len bytes at pos; returns how many reached the file, and in err the reason when not all
// did (seekFailed: the handle has no positions, a pipe or a socket).
std::uint32_t WriteAt(int fd, std::uint32_t pos, const std::uint8_t* data, std::uint32_t len,
                      int& err, bool& seekFailed) {
  std::uint32_t done = 0;
  while (done < len) {
    const ssize_t n = ::pwrite(fd, data + done, len - done, static_cast<off_t>(pos) + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      seekFailed = err == ESPIPE;
      break;
    }
    if (n == 0) {
      err = EIO;
      break;
    }
    done += static_cast<std::uint32_t>(n);
  }
  return done;
}

// Under the channel's file lock: writes into the ring at the image's write position, wrapping at
// the size limit, and advances the image by what reached the file.
std::uint32_t RingWrite(TRecFileHeader& h, int fd, const std::uint8_t* bytes, std::uint32_t length,
                        int& err, bool& seekFailed) {
  if (static_cast<std::uint64_t>(h.WritePos) + length < h.SizeLimit) {
    const std::uint32_t written = WriteAt(fd, h.WritePos, bytes, length, err, seekFailed);
    h.WritePos += written;
    if (h.Wrapped != 1) h.Used += written;
    h.Total += written;
    return written;
  }
  // The write reaches the end: fill the audio area, then go on from its start.
  const std::uint32_t first = h.SizeLimit - h.WritePos;
  const std::uint32_t w1 = WriteAt(fd, h.WritePos, bytes, first, err, seekFailed);
  h.Total += w1;
  if (w1 < first) {
    // The end was not reached: the ring has not wrapped and holds only what was written.
    h.WritePos += w1;
    if (h.Wrapped != 1) h.Used += w1;
    return w1;
  }
  h.WritePos = kRecFileHeaderSize;
  h.Used = h.SizeLimit;
  h.Wrapped = 1;
  const std::uint32_t rest = length - first;
  if (rest == 0) return w1;
  const std::uint32_t w2 = WriteAt(fd, kRecFileHeaderSize, bytes + first, rest, err, seekFailed);
  h.WritePos += w2;
  h.Total += w2;
  return w1 + w2;
}

// What one write of a channel's file did, for the journal once the lock is left.
struct TWriteResult {
  std::uint32_t written = 0;
  std::uint32_t length = 0;
  int err = 0;
  bool seekFailed = false;
  bool Whole() const { return written == length; }
};

// Audio gathered for a channel's file and not yet in it, under the channel's file lock: the
// bytes, the handle they are for and when the first of them came.
struct TGather {
  std::uint8_t bytes[kRecGatherBytes];
  std::uint32_t count;
  std::int64_t handle;
  std::uint64_t since;
};
constinit TGather gGather[kChannelCount]{};

// Under the channel's file lock: writes what the channel gathered into its ring. Bytes that do
// not get through are dropped, as a direct write drops them.
TWriteResult FlushGathered(std::uint16_t channel) {
  TGather& g = gGather[channel - 1];
  TWriteResult r;
  if (g.count == 0) return r;
  r.length = g.count;
  g.count = 0;
  TRecFileHeader& h = gHeaders[channel - 1];
  if (!IsRing(h) || !ValidHandle(g.handle) || !Writable(channel, g.handle)) {
    r.err = EBADF;
    return r;
  }
  r.written = RingWrite(h, static_cast<int>(g.handle), g.bytes, r.length, r.err, r.seekFailed);
  return r;
}

void Journal(std::uint16_t channel, bool seekFailed, int err, std::uint32_t written,
             std::uint32_t length) {
  if (gFailing[channel - 1].exchange(true)) return;
  const RecFileJournalFn fn = gJournal.load();
  if (!fn) return;
  const std::string name = GetRecFileName(channel);
  std::string line = std::string(seekFailed ? "Błąd pozycjonowania" : "Błąd zapisu") +
                     " pliku nagrania kanału ( " + std::to_string(channel) + " )" +
                     (name.empty() ? "" : " " + name) + " : " +
                     std::generic_category().message(err) +
                     " ( zapisano " + std::to_string(written) + " z " + std::to_string(length) +
                     " B ).";
  fn(line);
}

// After the lock is left: a whole write ends a failing spell, a partial one is journalled.
bool Report(std::uint16_t channel, const TWriteResult& r) {
  if (r.Whole()) {
    if (r.length) gFailing[channel - 1].store(false);
    return true;
  }
  Journal(channel, r.seekFailed, r.err, r.written, r.length);
  return false;
}

}  // namespace

void SetRecFileJournal(RecFileJournalFn fn) { gJournal.store(fn); }

bool InitRecFileHeader(std::uint16_t channel, std::uint8_t format) {
  if (!ValidChannel(channel) || format > kRecFileFormatMax) return false;
  Guard g(gFileLocks[channel - 1]);
  TRecFileHeader& h = gHeaders[channel - 1];
  h = TRecFileHeader{};
  h.SizeLimit = kRecFileSizeLimit;
  h.Used = kRecFileHeaderSize;
  h.WritePos = kRecFileHeaderSize;
  h.Format = format;
  gGather[channel - 1].count = 0;  // a new file: nothing of the last one is still to be written
  gFailing[channel - 1].store(false);
  return true;
}

bool ReadRecFileHeader(std::uint16_t channel, TRecFileHeader& out) {
  if (!ValidChannel(channel)) return false;
  Guard g(gFileLocks[channel - 1]);
  out = gHeaders[channel - 1];
  return true;
}

bool WriteRecFileHeader(std::uint16_t channel, std::int64_t handle) {
  if (!ValidChannel(channel) || !ValidHandle(handle)) return false;
  const int fd = static_cast<int>(handle);
  int err = 0;
  std::uint32_t done = 0;
  {
    Guard g(gFileLocks[channel - 1]);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&gHeaders[channel - 1]);
    while (done < kRecFileHeaderSize) {
      const ssize_t n = ::write(fd, bytes + done, kRecFileHeaderSize - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::uint32_t>(n);
    }
  }
  if (done == kRecFileHeaderSize) {
    gFailing[channel - 1].store(false);
    return true;
  }
  Journal(channel, false, err, done, kRecFileHeaderSize);
  return false;
}

bool AppendRecFileData(std::uint16_t channel, std::int64_t handle, const void* data,
                       std::uint32_t length) {
  if (!ValidChannel(channel) || !ValidHandle(handle) || length > kRecFileAudioSize) return false;
  if (length == 0) return true;
  if (!data) return false;
  TWriteResult gathered, direct;
  direct.length = length;
  {
    Guard g(gFileLocks[channel - 1]);
    TRecFileHeader& h = gHeaders[channel - 1];
    if (!IsRing(h) || !Writable(channel, handle)) return false;
    // What was gathered goes first, so the file keeps the order the audio came in.
    gathered = FlushGathered(channel);
    direct.written = RingWrite(h, static_cast<int>(handle), static_cast<const std::uint8_t*>(data),
                               length, direct.err, direct.seekFailed);
  }
  const bool ok = Report(channel, gathered);
  return Report(channel, direct) && ok;
}

bool GatherRecFileData(std::uint16_t channel, std::int64_t handle, const void* data,
                       std::uint32_t length) {
  if (!ValidChannel(channel) || !ValidHandle(handle) || length > kRecFileAudioSize) return false;
  if (length == 0) return true;
  if (!data) return false;
  const std::uint64_t now = TickMs();
  TWriteResult flushed, direct;
  {
    Guard l(gFileLocks[channel - 1]);
    TRecFileHeader& h = gHeaders[channel - 1];
    if (!IsRing(h) || !Writable(channel, handle)) return false;
    TGather& g = gGather[channel - 1];
    if (g.count && (g.handle != handle || g.count + length > kRecGatherBytes))
      flushed = FlushGathered(channel);
    if (length >= kRecGatherBytes) {
      direct.length = length;
      direct.written = RingWrite(h, static_cast<int>(handle), static_cast<const std::uint8_t*>(data),
                                 length, direct.err, direct.seekFailed);
    } else {
      if (g.count == 0) {
        g.handle = handle;
        g.since = now;
      }
      std::memcpy(g.bytes + g.count, data, length);
      g.count += length;
      if (g.count == kRecGatherBytes || now - g.since >= kRecGatherMs) direct = FlushGathered(channel);
    }
  }
  const bool ok = Report(channel, flushed);
  return Report(channel, direct) && ok;
}

bool FlushRecFileData(std::uint16_t channel, bool dueOnly) {
  if (!ValidChannel(channel)) return false;
  TWriteResult r;
  {
    Guard l(gFileLocks[channel - 1]);
    const TGather& g = gGather[channel - 1];
    if (g.count && (!dueOnly || TickMs() - g.since >= kRecGatherMs)) r = FlushGathered(channel);
  }
  return Report(channel, r);
}

void AttachRecFile(std::uint16_t channel, std::int64_t handle) {
  if (!ValidChannel(channel)) return;
  Guard g(gFileLocks[channel - 1]);
  gManaged[channel - 1] = true;
  gAttached[channel - 1] = ValidHandle(handle) ? handle : -1;
}

bool CloseRecFile(std::uint16_t channel, std::int64_t handle, bool writeHeader) {
  if (!ValidChannel(channel) || !ValidHandle(handle)) return false;
  const int fd = static_cast<int>(handle);
  int err = 0;
  bool seekFailed = false;
  std::uint32_t done = kRecFileHeaderSize;
  TWriteResult gathered;
  {
    Guard g(gFileLocks[channel - 1]);
    if (!gManaged[channel - 1] || gAttached[channel - 1] != handle) return false;
    gathered = FlushGathered(channel);
    if (writeHeader) {
      done = WriteAt(fd, 0, reinterpret_cast<const std::uint8_t*>(&gHeaders[channel - 1]),
                     kRecFileHeaderSize, err, seekFailed);
    }
    ::close(fd);
    gAttached[channel - 1] = -1;
  }
  (void)Report(channel, gathered);  // the audio's loss is journalled; the close itself went well
  if (done == kRecFileHeaderSize) return true;
  Journal(channel, seekFailed, err, done, kRecFileHeaderSize);
  return false;
}

std::uint8_t GetRecFileFormat(std::uint16_t channel) {
  if (!ValidChannel(channel)) return 0;
  Guard g(gFileLocks[channel - 1]);
  return gHeaders[channel - 1].Format;
}

bool PutRecBuffer(std::uint16_t channel, const void* data, std::uint16_t length) {
  if (!ValidChannel(channel) || (!data && length)) return false;
  std::atomic<std::uint16_t>& count = gBufferCounts[channel - 1];
  Guard g(RecordingStateLock());
  const std::uint16_t c = count.load(kRelaxed);
  if (static_cast<std::uint32_t>(c) + length >= kRecBufferSize) return false;
  if (length) std::memcpy(gBuffers[channel - 1] + c, data, length);
  count.fetch_add(length, kRelaxed);
  return true;
}

bool PeekRecBuffer(std::uint16_t channel, std::uint16_t offset, void* dest, std::uint16_t count) {
  if (!ValidChannel(channel) || (!dest && count)) return false;
  if (static_cast<std::uint32_t>(offset) + count > kRecBufferSize) return false;
  Guard g(RecordingStateLock());
  if (count) std::memcpy(dest, gBuffers[channel - 1] + offset, count);
  return true;
}

bool DropRecBuffer(std::uint16_t channel, std::uint16_t n) {
  if (!ValidChannel(channel)) return false;
  Guard g(RecordingStateLock());
  const std::uint16_t c = gBufferCounts[channel - 1].load(kRelaxed);
  if (static_cast<std::uint32_t>(n) + c > kRecBufferSize) return false;
  std::memmove(gBuffers[channel - 1], gBuffers[channel - 1] + n, c);
  return true;
}

bool SubRecBufferCount(std::uint16_t channel, std::uint16_t n) {
  if (!ValidChannel(channel)) return false;
  std::atomic<std::uint16_t>& count = gBufferCounts[channel - 1];
  std::uint16_t c = count.load(kRelaxed);
  do {
    if (n > c) return false;
  } while (!count.compare_exchange_weak(c, static_cast<std::uint16_t>(c - n), kRelaxed));
  return true;
}

std::uint16_t GetRecBufferCount(std::uint16_t channel) {
  return ValidChannel(channel) ? gBufferCounts[channel - 1].load(kRelaxed) : 0;
}

void SetRecBufferCount(std::uint16_t channel, std::uint16_t count) {
  if (!ValidChannel(channel) || count > kRecBufferSize) return;
  gBufferCounts[channel - 1].store(count, kRelaxed);
}

}  // namespace orv
