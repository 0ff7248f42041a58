/*
 * Keeps a copy on disk of the calls held in the server's tables and puts them back at start-up. A
 * write goes from CaptureCallJournal, which copies the tables under CallQueueLock and numbers the
 * copy, through packing to WriteOnce, which swaps the file by rename. One shared Writer remembers
 * the last payload and sequence, so an unchanged state costs no disk write and an older copy
 * cannot replace a newer one. RestoreCallJournal runs this backwards, then takes in leftover
 * recording files, and installs the hooks through which other layers ask for a write only once the
 * tables are filled.
 */
#include "server/UCallJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "billing/UDiskReserve.h"
#include "billing/URecordingImage.h"
#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UCrc32.h"
#include "core/UFiles.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "k6/URecNames.h"
#include "platform/Mutex.h"
#include "server/UEngineControl.h"

namespace orv {
namespace {

constexpr char kMagic[8] = {'O', 'r', 'v', 'K', 'o', 'l', 'e', 'j'};
// Appended to the full path, so the temporary file lies in the journal's own folder and the rename
// never has to cross file systems.
constexpr char kTempSuffix[] = ".tmp~";
// Far above what 256 entries of every table make; a head that claims more is damaged.
constexpr std::uint32_t kMaxPayload = 64u << 20;
// One byte of kind, two of index and four of stored size, packed without padding: 1 + 2 + 4 = 7.
constexpr std::size_t kItemHead = 7;

// These numbers are stored in the file, so changing or reusing one would make existing journals
// decode into the wrong tables. Recording and overflow items share a layout and differ only in the
// list they return to.
enum : std::uint8_t {
  kItemPending = 1,
  kItemRecording = 2,
  kItemOverflow = 3,
  kItemFinished = 4,
  kItemProgress = 5,
  kItemIntake = 6,
};

std::uint32_t Le32(const std::uint8_t* p) { return LoadLe32(ByteSpan(p, 4), 0); }
void PutLe32(std::uint8_t* p, std::uint32_t v) { (void)StoreLe32(MutableByteSpan(p, 4), 0, v); }

// An item goes without its trailing zero bytes (most of a slot is an empty mail request); the
// reader fills them in again.
void PutItem(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t index,
             const void* data, std::size_t size) {
  // Only the zeros at the end go: a 40-byte struct whose last nonzero byte is at offset 11 is
  // stored as 12 bytes, 19 with the item head. Zeros further in stay, so offsets within the struct
  // hold.
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0 && bytes[size - 1] == 0) --size;
  const std::size_t at = out.size();
  out.resize(at + kItemHead + size);
  out[at] = kind;
  // Low byte first: index 258 is stored as 2, 1. DecodePayload rebuilds each list from the order
  // of the items and does not read the index back.
  out[at + 1] = static_cast<std::uint8_t>(index);
  out[at + 2] = static_cast<std::uint8_t>(index >> 8);
  PutLe32(&out[at + 3], static_cast<std::uint32_t>(size));
  std::memcpy(&out[at + kItemHead], data, size);
}

// The bytes depend only on the tables, not on the capture's sequence number. WriteJournal relies
// on this when it compares two payloads to see whether anything changed.
std::vector<std::uint8_t> EncodePayload(const TCallJournalImage& image) {
  std::vector<std::uint8_t> raw;
  std::uint16_t i = 0;
  for (const auto& p : image.Pending) PutItem(raw, kItemPending, i++, &p, sizeof p);
  i = 0;
  for (const auto& r : image.Recordings) PutItem(raw, kItemRecording, i++, &r, sizeof r);
  i = 0;
  for (const auto& r : image.Overflow) PutItem(raw, kItemOverflow, i++, &r, sizeof r);
  i = 0;
  for (const auto& f : image.Finished) {
    // A finished call makes two neighbouring items with the same index, the call and then its
    // progress. DecodePayload refuses the payload if anything comes between them.
    PutItem(raw, kItemFinished, i, &f.first, sizeof f.first);
    PutItem(raw, kItemProgress, i++, &f.second, sizeof f.second);
  }
  i = 0;
  for (const auto& e : image.Intake) PutItem(raw, kItemIntake, i++, &e, sizeof e);
  return raw;
}

// The full layout size of a kind, which is also the most an item of that kind may store. Zero
// stands for an unknown kind and makes the decoder refuse the item.
std::size_t ItemSize(std::uint8_t kind) {
  switch (kind) {
    case kItemPending: return sizeof(TPendingCallSlot);
    case kItemRecording:
    case kItemOverflow: return sizeof(TRecordingSlot);
    case kItemFinished: return sizeof(TFinishedCallSlot);
    case kItemProgress: return sizeof(TFinishedProgress);
    case kItemIntake: return sizeof(TK5IntakeEntry);
    default: return 0;
  }
}

// Appends to the lists of out as it goes, so after a false the items before the fault are still
// there. The caller passes an image with empty lists, since the limits count what is already in
// them.
bool DecodePayload(std::span<const std::uint8_t> raw, TCallJournalImage& out) {
  std::size_t at = 0;
  bool progressDue = false;
  while (at < raw.size()) {
    if (raw.size() - at < kItemHead) return false;
    const std::uint8_t kind = raw[at];
    const std::uint32_t stored = Le32(&raw[at + 3]);
    const std::size_t size = ItemSize(kind);
    // The order matters: the check above guarantees a whole item head, so the subtraction here
    // cannot wrap, and stored is held to the layout size before it is used as a copy length. With
    // 20 bytes left, 13 remain after the head, so a stored size of 14 is refused.
    if (size == 0 || stored > size || raw.size() - at - kItemHead < stored) return false;
    // The item whole: its bytes, then the zeros it was written without.
    std::uint8_t data[sizeof(TFinishedCallSlot)] = {};
    static_assert(sizeof(TFinishedCallSlot) >= sizeof(TRecordingSlot) &&
                  sizeof(TFinishedCallSlot) >= sizeof(TPendingCallSlot));
    std::memcpy(data, &raw[at + kItemHead], stored);
    at += kItemHead + stored;
    // Each finished entry is followed by its progress, and nothing else.
    if (progressDue != (kind == kItemProgress)) return false;
    switch (kind) {
      case kItemPending: {
        if (out.Pending.size() >= kPendingCallSlots) return false;
        TPendingCallSlot s;
        std::memcpy(&s, data, size);
        out.Pending.push_back(s);
        break;
      }
      case kItemRecording:
      case kItemOverflow: {
        auto& list = kind == kItemRecording ? out.Recordings : out.Overflow;
        if (list.size() >= kRecordingSlots) return false;
        TRecordingSlot s;
        std::memcpy(&s, data, size);
        list.push_back(s);
        break;
      }
      case kItemFinished: {
        if (out.Finished.size() >= kFinishedCallSlots) return false;
        std::pair<TFinishedCallSlot, TFinishedProgress> f;
        std::memcpy(&f.first, data, size);
        // Progress starts as all zeros, so an entry whose progress item never arrives is left with
        // defined bytes, even though the decode then fails.
        std::memset(&f.second, 0, sizeof f.second);
        out.Finished.push_back(f);
        progressDue = true;
        break;
      }
      case kItemProgress:
        // back() is valid here: progressDue is set only right after an entry was added, and the
        // check before the switch lets no progress item through without it.
        std::memcpy(&out.Finished.back().second, data, size);
        progressDue = false;
        break;
      case kItemIntake: {
        if (out.Intake.size() >= kK5IntakeSlots) return false;
        TK5IntakeEntry e;
        std::memcpy(&e, data, size);
        out.Intake.push_back(e);
        break;
      }
    }
  }
  // A payload that ends right after a finished call, before its progress, is refused too.
  return !progressDue;
}

// ---- the writer ---------------------------------------------------------------------------------

struct Writer {
  // Held during the disk write, which keeps two threads from using the same temporary file. It is
  // separate from CallQueueLock, so the tables stay open to others while the disk is slow.
  Mutex lock{lock_ranks::kCallJournalWriter};
  std::string path;                    // the file it wrote last
  std::uint64_t written = 0;           // sequence of the state the file holds
  // Set after a failed write as well; then it is what was tried, not what is on disk, and ok is
  // false.
  std::vector<std::uint8_t> payload;   // its payload
  bool ok = false;                     // the file holds it
};

Writer& W() {
  // Allocated once and never deleted, so a thread that still writes while the program's static
  // objects are being destroyed finds the lock and the payload alive.
  static Writer* w = new Writer;
  return *w;
}

// Counts captures within one run, starting from 0; the number in a loaded file is not carried
// over. It is raised under the same lock that covers the copying, so a higher number means a later
// state.
std::uint64_t g_sequence = 0;  // under CallQueueLock

std::string JournalPath() { return GetDataFolder() + kCallJournalFile; }

// Replaces the file as a whole or leaves the old one in place. On false, errno tells the caller
// why, which WriteJournal needs to recognise a full disk.
bool WriteOnce(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string tmp = path + kTempSuffix;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data must be on disk before the rename. Otherwise a power cut could leave the journal's
  // name on a file whose contents never arrived.
  bool ok = WriteFully(fd, bytes.data(), bytes.size()) && ::fdatasync(fd) == 0;
  // Saved before close and unlink, either of which may overwrite errno.
  const int err = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = err;
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  // For a path without a slash, rfind gives npos and npos + 1 wraps to 0, so the folder is empty
  // and the current directory is synced.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The copy is taken before the writer's lock, so threads may arrive out of order. If one captures
// state 5 and another captures and writes state 6 first, the first finds 5 < 6 and leaves the file
// alone, since state 6 was taken later and covers it.
bool WriteJournal(bool onlyIfChanged) {
  TCallJournalImage image = CaptureCallJournal();
  Writer& w = W();
  MutexLock l(w.lock);
  // A later state is on disk already (another thread wrote it after this one was taken).
  if (image.Sequence < w.written) return w.ok;
  std::vector<std::uint8_t> payload = EncodePayload(image);
  const std::string path = JournalPath();
  // Payloads are compared rather than file bytes, because the head holds the sequence and that
  // rises with each capture.
  const bool same = path == w.path && payload == w.payload;
  if (w.ok && same) {
    // The file is not touched, but its contents also describe this later capture, so an older one
    // that is still waiting must not replace it.
    w.written = image.Sequence;
    return true;
  }
  // A write that failed is tried again only when asked for, or when there is something new.
  if (onlyIfChanged && !w.ok && same) return false;
  const std::vector<std::uint8_t> bytes = EncodeCallJournal(image);
  // Cleared so that a failure which sets no errno is not taken for a full disk because of an older
  // value.
  errno = 0;
  bool ok = WriteOnce(path, bytes);
  if (!ok && NoSpaceError(errno) && ReleaseDiskReserve()) ok = WriteOnce(path, bytes);
  w.ok = ok;
  w.path = path;
  // Remembered on failure too: this is how the onlyIfChanged check above knows that the same
  // contents have already been tried.
  w.payload = std::move(payload);
  if (ok) w.written = image.Sequence;
  return ok;
}

// The intake gets the result and can hold back its confirmation; the recording hook has nobody to
// report to and drops it.
bool DurableForIntake() { return WriteJournal(false); }
void DurableForRecording() { (void)WriteJournal(false); }

// ---- the start-up ------------------------------------------------------------------------------

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads exactly n decimal digits from position at, so "07" gives 7. It refuses to read past the
// end, which lets ParseRecordingFileName chain its checks without testing the length each time.
// After a false, value may hold the digits read so far.
bool Digits(const std::string& s, std::size_t at, std::size_t n, int& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

TDateTime Seconds(int n) { return n * kOneSecond; }

// The table's copy of a restored or cut-short recording waits for its call record as long as a
// recording ending now would.
void FreshDeadline(TRecordingSlot& slot, TDateTime now) {
  slot.PairingDeadline = now + Seconds(GetChannelDelayTime(slot.Channel));
}

// Must run after the journal's recordings are back, since named is what keeps a file from being
// taken in twice. The folder is joined to the name as it is, so it has to end in a slash.
int TakeInPartRecordings(const std::set<std::string>& named, TDateTime now) {
  const std::string folder = GetRecBufferDir();
  if (folder.empty()) return 0;
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  // readdir gives names in no fixed order; sorting makes the order in which the slots are filled
  // repeatable.
  std::sort(names.begin(), names.end());
  int taken = 0;
  for (const std::string& name : names) {
    std::uint16_t channel = 0;
    TDateTime start = 0;
    if (named.count(name) != 0 || !ParseRecordingFileName(name, channel, start)) continue;
    const std::string path = folder + name;
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link or a folder with a fitting name is
    // passed over.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    TRecordingSlot slot;
    if (!CutShortRecording(path, channel, start, slot)) {
      // Not even a header: the recording had not begun; nothing of a call is in it.
      if (st.st_size < static_cast<off_t>(kRecFileHeaderSize)) ::unlink(path.c_str());
      continue;
    }
    FreshDeadline(slot, now);
    if (StoreRecordingSlot(slot) != SlotStore::Dropped) ++taken;
  }
  return taken;
}

}  // namespace

std::vector<std::uint8_t> EncodeCallJournal(const TCallJournalImage& image) {
  const std::vector<std::uint8_t> raw = EncodePayload(image);
  // compressBound is the worst case for zlib, so the buffer is large enough even when the data
  // does not shrink; it is cut to the real size afterwards. Level 1 is zlib's fastest, which suits
  // a file written this often.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(kCallJournalHeadSize + packedSize);
  if (compress2(out.data() + kCallJournalHeadSize, &packedSize, raw.data(),
                static_cast<uLong>(raw.size()), 1) != Z_OK)
    packedSize = 0;
  out.resize(kCallJournalHeadSize + packedSize);
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  PutLe32(&out[8], kCallJournalVersion);
  PutLe32(&out[12], static_cast<std::uint32_t>(raw.size()));
  PutLe32(&out[16], static_cast<std::uint32_t>(packedSize));
  PutLe32(&out[20], Crc32(out.data() + kCallJournalHeadSize, static_cast<std::int32_t>(packedSize)));
  PutLe32(&out[24], static_cast<std::uint32_t>(image.Sequence));
  PutLe32(&out[28], static_cast<std::uint32_t>(image.Sequence >> 32));
  return out;
}

// Clears out first, then checks the head, the sizes and the checksum before anything is unpacked.
// A fault in any of these leaves the lists empty; only a bad item inside a sound payload leaves a
// partial result.
bool DecodeCallJournal(std::span<const std::uint8_t> bytes, TCallJournalImage& out) {
  out = TCallJournalImage{};
  if (bytes.size() < kCallJournalHeadSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
      Le32(&bytes[8]) != kCallJournalVersion)
    return false;
  const std::uint32_t rawSize = Le32(&bytes[12]);
  const std::uint32_t packedSize = Le32(&bytes[16]);
  // The first limit bounds the memory a damaged head can ask for. The second wants the file to end
  // exactly with the packed bytes, so a cut file and one with extra bytes at the end are both
  // refused.
  if (rawSize > kMaxPayload || packedSize != bytes.size() - kCallJournalHeadSize) return false;
  const std::uint8_t* packed = bytes.data() + kCallJournalHeadSize;
  if (Crc32(packed, static_cast<std::int32_t>(packedSize)) != Le32(&bytes[20])) return false;
  // The low half comes first: a low half of 5 and a high half of 1 give 4294967301. The cast is
  // needed, as shifting a 32-bit value by 32 is undefined.
  out.Sequence = Le32(&bytes[24]) | static_cast<std::uint64_t>(Le32(&bytes[28])) << 32;
  std::vector<std::uint8_t> raw(rawSize);
  uLongf got = rawSize;
  if (rawSize != 0 &&
      (uncompress(raw.data(), &got, packed, packedSize) != Z_OK || got != rawSize))
    return false;
  return DecodePayload(raw, out);
}

TCallJournalImage CaptureCallJournal() {
  TCallJournalImage image;
  // Room for what the tables can hold, reserved before the lock is taken: under it only copies.
  image.Pending.reserve(kPendingCallSlots);
  image.Recordings.reserve(kRecordingSlots);
  image.Finished.reserve(kFinishedCallSlots);
  MutexLock lock(CallQueueLock());
  // Under CallQueueLock, like the tables they are copied from.
  static TRecordingSlot overflow[kRecordingOverflowSlots];
  static TK5IntakeEntry intake[kK5IntakeSlots];
  // The number is taken inside the same hold as the copies, so the order of the numbers is the
  // order of the states.
  image.Sequence = ++g_sequence;
  for (int i = 0; i < kPendingCallSlots; ++i)
    if (PendingCallSlotAt(i).State != kPendingFree) image.Pending.push_back(PendingCallSlotAt(i));
  for (int i = 0; i < kRecordingSlots; ++i)
    if (RecordingSlotAt(i).Used != 0) image.Recordings.push_back(RecordingSlotAt(i));
  const int waiting = CopyRecordingOverflowLocked(overflow, kRecordingOverflowSlots);
  image.Overflow.assign(overflow, overflow + waiting);
  for (int i = 0; i < kFinishedCallSlots; ++i)
    if (FinishedCallSlotAt(i).Used != 0)
      image.Finished.emplace_back(FinishedCallSlotAt(i), FinishedProgressAt(i));
  const int taken = CopyK5IntakeLocked(intake, kK5IntakeSlots);
  image.Intake.assign(intake, intake + taken);
  // Oldest first, as the housekeeping takes them.
  std::stable_sort(image.Finished.begin(), image.Finished.end(),
                   [](const auto& a, const auto& b) { return a.first.Queued < b.first.Queued; });
  return image;
}

bool WriteCallJournal() { return WriteJournal(false); }
void WriteCallJournalIfChanged() { (void)WriteJournal(true); }

// Traced on "Ch01_2024_03_05_14_07_09.tk6": 28 characters, the shortest allowed. The channel ends
// at 4, the year is at 5 to 8, the seconds at 22 and 23, so rest is 24 and the tail is empty.
// channel and start are set only on success.
bool ParseRecordingFileName(const std::string& name, std::uint16_t& channel, TDateTime& start) {
  // "Ch" + at least two digits + "_YYYY_MM_DD_hh_mm_ss" [+ "_n"] + ".tk6"
  if (name.size() < 2 + 2 + 20 + 4 || name.compare(0, 2, "Ch") != 0 ||
      name.compare(name.size() - 4, 4, ".tk6") != 0)
    return false;
  std::size_t at = 2;
  int ch = 0;
  // Takes at most four digits, so "Ch0256" passes, while a fifth digit stands where the underscore
  // must be and is refused.
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at < 6) {
    ch = ch * 10 + (name[at] - '0');
    ++at;
  }
  if (at < 4 || ch < 1 || ch > 256) return false;
  int y, mo, d, h, mi, s;
  if (name[at] != '_' || !Digits(name, at + 1, 4, y) || name[at + 5] != '_' ||
      !Digits(name, at + 6, 2, mo) || name[at + 8] != '_' || !Digits(name, at + 9, 2, d) ||
      name[at + 11] != '_' || !Digits(name, at + 12, 2, h) || name[at + 14] != '_' ||
      !Digits(name, at + 15, 2, mi) || name[at + 17] != '_' || !Digits(name, at + 18, 2, s))
    return false;
  const std::size_t rest = at + 20;
  // The length cannot wrap: the two seconds digits just before rest cannot lie in ".tk6", so rest
  // is at most where the ending starts.
  const std::string tail = name.substr(rest, name.size() - 4 - rest);
  if (!tail.empty()) {
    int seq = 0;
    if (tail[0] != '_' || tail.size() > 4 || !Digits(tail, 1, tail.size() - 1, seq)) return false;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
  channel = static_cast<std::uint16_t>(ch);
  start = EncodeDateTime(y, mo, d, h, mi, s);
  return true;
}

bool CutShortRecording(const std::string& path, std::uint16_t channel, TDateTime start,
                       TRecordingSlot& out) {
  out = ZeroRecordingSlot();
  if (!ValidChannel(channel)) return false;
  // Opened for writing because a header left unfinished is repaired in place; O_NOFOLLOW keeps
  // that write from going through a symbolic link.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.ok()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  TRecFileHeader header;
  if (!ReadRingHeader(fd.get(), header)) return false;
  const TRecFileHeader before = header;
  if (!RepairRingHeader(header, static_cast<std::uint64_t>(st.st_size))) return false;
  // Written back only when the repair changed something, so a sound file is left as it is.
  if (std::memcmp(&before, &header, sizeof header) != 0 &&
      !PwriteFully(fd.get(), &header, sizeof header, 0))
    return false;
  const std::uint8_t pairing = GetChannelPabxPairing(channel);
  // Once the ring has wrapped, it is full up to its limit and Used no longer tells the amount;
  // before that, the audio ends at Used. Both counts include the header, which is taken off.
  const std::uint32_t audio =
      (header.Wrapped ? header.SizeLimit : header.Used) - kRecFileHeaderSize;
  out.Used = 1;
  out.PairingNumber = pairing != 0 ? 0 : -1;
  out.Channel = channel;
  out.K5Line = GetChannelK5Line(channel);
  out.ChannelNumber.Set(GetChannelNumber(channel));
  out.CtiLine.Set(GetChannelCtiLine(channel));
  out.PairingMode = pairing;
  out.FileName.Set(path);
  out.RecordedSamples = RingAudioSamples(header.Format, audio);
  out.StartTime = start;
  out.PairingDeadline = Now() + GetChannelDelayTime(channel) * kOneSecond;
  // No signalling came with it: no TEI, no call reference.
  out.Signal.Tei = 255;
  out.Signal.Crv = 0xFFFF;
  out.ShareCount = pairing == 4 ? 2 : 0;
  return true;
}

// Order matters throughout: the pending records, recordings and finished calls come back first,
// then the leftover files, then the hooks and a fresh write. A missing journal is an ordinary
// empty start, not damage.
TCallJournalRestore RestoreCallJournal() {
  TCallJournalRestore result;
  (void)ArmDiskReserve();
  const std::string path = JournalPath();
  TCallJournalImage image;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const bool read = fd.ok() && PreadFully(fd.get(), bytes.data(), bytes.size(), 0) == bytes.size();
    if (!read || !DecodeCallJournal(bytes, image)) {
      // What could be read is taken; the file is kept for a look.
      result.Damaged = true;
      const DateParts t = DecodeDateTime(Now());
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                    t.minute, t.second);
      // Moved to another name because the write at the end of this function would otherwise
      // replace the damaged file.
      const std::string aside = path + ".damaged-" + stamp;
      (void)::rename(path.c_str(), aside.c_str());
      WriteOvlLog("Dziennik rozmów w toku uszkodzony, zachowany jako " + BaseName(aside), 0);
    }
  }

  // Taken once, so the deadlines set below are counted from the same moment.
  const TDateTime now = Now();
  const TDateTime billingWait = now + Seconds(GetBillingDelayTime());
  std::set<std::string> named;
  // Collects the highest pairing number that comes back, so that new ones do not collide: 41 makes
  // the counter start at 42. From 65535 on it starts at 1, because the counter has 16 bits.
  // Recordings with -1 do not raise it.
  std::int32_t highest = 0;
  {
    MutexLock lock(CallQueueLock());
    int next = 0;
    // Entries are copied by value because the state and the deadline are changed before storing.
    // The next index only moves forward, so entries keep their order and a slot in use is not
    // overwritten.
    for (TPendingCallSlot e : image.Pending) {
      while (next < kPendingCallSlots && PendingCallSlotAt(next).State != kPendingFree) ++next;
      if (next >= kPendingCallSlots) break;
      e.State = kPendingWaiting;
      e.WaitDeadline = billingWait;
      if (e.PairingNumber > highest) highest = e.PairingNumber;
      PendingCallSlotAt(next++) = e;
      ++result.Pending;
    }
  }
  for (const auto* list : {&image.Recordings, &image.Overflow})
    for (TRecordingSlot r : *list) {
      r.Used = 1;
      r.SourceSlot = 0;
      FreshDeadline(r, now);
      if (r.PairingNumber > highest) highest = r.PairingNumber;
      // Named whether or not the store below succeeds, so the folder scan does not make a second
      // recording from the same file.
      named.insert(BaseName(r.FileName.Get()));
      if (StoreRecordingSlot(r) != SlotStore::Dropped) ++result.Recordings;
    }
  for (const auto& f : image.Finished) {
    named.insert(BaseName(f.first.Recording.FileName.Get()));
    if (RestoreFinishedCall(f.first, f.second)) ++result.Finished;
  }
  for (const auto& e : image.Intake)
    if (RestoreK5Intake(e)) ++result.Intake;
  // New pairing numbers start above every number that came back.
  if (highest > 0) SetPairingCounter(static_cast<std::uint16_t>(highest >= 65535 ? 1 : highest + 1));

  result.CutShort = TakeInPartRecordings(named, now);

  const int restored =
      result.Pending + result.Recordings + result.Finished + result.Intake + result.CutShort;
  if (restored > 0) {
    SetDrainPending(1);
    WriteOvlLog("Przywrócono rozmowy w toku: zapisy rozmów " + std::to_string(result.Pending + result.Intake) +
                    ", nagrania " + std::to_string(result.Recordings) + ", rozmowy zakończone " +
                    std::to_string(result.Finished) + ", nagrania przerwane " +
                    std::to_string(result.CutShort),
                0);
  }
  // Installed only now because a write asked for earlier would capture half-filled tables and
  // replace the full journal with them. Until the write below, the old file still describes the
  // calls if the process dies.
  SetK5IntakeDurable(&DurableForIntake);
  SetRecordingStoredHook(&DurableForRecording);
  (void)WriteCallJournal();
  return result;
}

// The hooks go first, so the last write is made here and not at the request of another layer. It
// leaves on disk what is still in the tables for the next RestoreCallJournal.
void StopCallJournal() {
  SetK5IntakeDurable(nullptr);
  SetRecordingStoredHook(nullptr);
  (void)WriteCallJournal();
}

}  // namespace orv
