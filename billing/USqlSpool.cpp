#include "billing/USqlSpool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "billing/UBlobStream.h"
#include "billing/UDiskReserve.h"
#include "billing/UFinishedCallOutput.h"
#include "billing/URecordingImage.h"
#include "billing/USqlDatabase.h"
#include "billing/USqlInsert.h"
#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "core/UCrc32.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "k6/URecNames.h"
#include "k6/UWavForm.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

// The file: a 32-byte head, then the rows in the order they came, each kSqlSpoolRecordSize bytes.
//   head: "OrvSpool", u32 version 1, u32 row size, u64 index of the first row not written out,
//         8 bytes 0.
//   row:  "SQL1", u8 flags (bit 0: with the audio row), u8 stage, 2 bytes 0, u32 count of the
//         call's row before its insert, u32 count of the audio row before its insert, the
//         512-byte call record, u32 CRC-32 of the 528 bytes before it.
constexpr char kMagic[8] = {'O', 'r', 'v', 'S', 'p', 'o', 'o', 'l'};
constexpr char kRowTag[4] = {'S', 'Q', 'L', '1'};
constexpr std::uint64_t kHeadSize = 32;
constexpr std::size_t kRowCrcAt = 528;

std::uint32_t Le32(const std::uint8_t* p) { return LoadLe32(ByteSpan(p, 4), 0); }
void PutLe32(std::uint8_t* p, std::uint32_t v) { (void)StoreLe32(MutableByteSpan(p, 4), 0, v); }
std::uint64_t Le64(const std::uint8_t* p) {
  return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}
void PutLe64(std::uint8_t* p, std::uint64_t v) {
  PutLe32(p, static_cast<std::uint32_t>(v));
  PutLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  return Crc32(p, static_cast<std::int32_t>(n));
}

// The stages of a row.
enum : std::uint8_t {
  kStageNew = 0,
  kStageCallCounted = 1,   // the count before the call's insert is written down
  kStageCallDone = 2,
  kStageAudioCounted = 3,
  kStageDone = 4,
};

struct Row {
  bool withAudio = false;
  std::uint8_t stage = kStageNew;
  std::uint32_t callCount = 0;
  std::uint32_t audioCount = 0;
  TRozRecEx call{};
};

struct Spool {
  int fd = -1;
  std::string path;
  std::uint64_t rows = 0;  // rows in the file
  std::uint64_t first = 0; // the first not written out
  std::uint64_t lastFailMs = 0;
  bool failedOnce = false;
  bool alarmRaised = false;
  // No spool file at path: only this process makes one (SpoolSqlRow), so the housekeeping's
  // counts need not look for it again at every tick.
  bool absent = false;
};

Spool& S() {
  static Spool s;
  return s;
}

std::string SpoolPath() { return GetDataFolder() + kSqlSpoolFile; }

void Close(Spool& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.rows = 0;
  s.first = 0;
}

// sync: the bytes reach the disk before it returns. What the spool must find again after a power
// failure (a row, the count taken before its insert) is synced; what it can find out again (that
// an insert is done, how far the rows are written out) is only written.
bool SpoolWrite(int fd, const void* data, std::size_t n, std::uint64_t at, bool sync) {
  errno = 0;
  if (PwriteFully(fd, data, n, at) && (!sync || ::fdatasync(fd) == 0)) return true;
  if (!NoSpaceError(errno) || !ReleaseDiskReserve()) return false;
  return PwriteFully(fd, data, n, at) && (!sync || ::fdatasync(fd) == 0);
}

std::vector<std::uint8_t> EncodeRow(const Row& r) {
  std::vector<std::uint8_t> b(kSqlSpoolRecordSize, 0);
  std::memcpy(b.data(), kRowTag, 4);
  b[4] = r.withAudio ? 1 : 0;
  b[5] = r.stage;
  PutLe32(b.data() + 8, r.callCount);
  PutLe32(b.data() + 12, r.audioCount);
  std::memcpy(b.data() + 16, &r.call, sizeof r.call);
  PutLe32(b.data() + kRowCrcAt, Crc(b.data(), kRowCrcAt));
  return b;
}

bool DecodeRow(const std::uint8_t* b, Row& r) {
  if (std::memcmp(b, kRowTag, 4) != 0 || Le32(b + kRowCrcAt) != Crc(b, kRowCrcAt))
    return false;
  r.withAudio = (b[4] & 1) != 0;
  r.stage = b[5];
  r.callCount = Le32(b + 8);
  r.audioCount = Le32(b + 12);
  std::memcpy(&r.call, b + 16, sizeof r.call);
  return true;
}

bool WriteHead(Spool& s) {
  std::uint8_t head[kHeadSize] = {};
  std::memcpy(head, kMagic, sizeof kMagic);
  PutLe32(head + 8, 1);
  PutLe32(head + 12, kSqlSpoolRecordSize);
  PutLe64(head + 16, s.first);
  return SpoolWrite(s.fd, head, sizeof head, 0, false);
}

// Opens the spool file of the data folder (made when missing and create asks for it). A head that is not ours, or rows
// cut short, are kept aside and the spool starts empty.
bool Open(Spool& s, bool create) {
  const std::string path = SpoolPath();
  if (s.fd >= 0 && s.path == path) return true;
  if (!create && s.absent && s.path == path) return false;
  Close(s);
  s.path = path;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  s.absent = fd < 0 && errno == ENOENT && !create;
  if (fd < 0) return false;
  s.fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Close(s);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  std::uint8_t head[kHeadSize] = {};
  const bool ours = size >= kHeadSize && PreadFully(fd, head, kHeadSize, 0) == kHeadSize &&
                    std::memcmp(head, kMagic, sizeof kMagic) == 0 &&
                    Le32(head + 12) == kSqlSpoolRecordSize;
  if (size == 0 || !ours) {
    if (size != 0) {
      WriteLogSys("Error -> SqlSpool Head");
      (void)::ftruncate(fd, 0);
    }
    s.rows = 0;
    s.first = 0;
    return WriteHead(s);
  }
  s.rows = (size - kHeadSize) / kSqlSpoolRecordSize;
  s.first = Le64(head + 16);
  // A head that counts past the rows (a crash between the cut and the head's write of Compact)
  // is set right on disk too, or the rows appended from now on would be passed over after the
  // next restart.
  if (s.first > s.rows) {
    s.first = s.rows;
    if (!WriteHead(s)) {
      Close(s);
      return false;
    }
  }
  // A row cut short by a crash during its append is no row.
  if (kHeadSize + s.rows * kSqlSpoolRecordSize != size)
    (void)::ftruncate(fd, static_cast<off_t>(kHeadSize + s.rows * kSqlSpoolRecordSize));
  return true;
}

bool ReadRow(const Spool& s, std::uint64_t index, Row& r) {
  std::uint8_t b[kSqlSpoolRecordSize];
  return PreadFully(s.fd, b, sizeof b, kHeadSize + index * kSqlSpoolRecordSize) == sizeof b &&
         DecodeRow(b, r);
}

bool WriteRow(Spool& s, std::uint64_t index, const Row& r, bool sync) {
  const auto b = EncodeRow(r);
  return SpoolWrite(s.fd, b.data(), b.size(), kHeadSize + index * kSqlSpoolRecordSize, sync);
}

// Every row written out: the file shrinks back to its head.
void Compact(Spool& s) {
  if (s.first < s.rows || s.rows == 0) return;
  if (::ftruncate(s.fd, static_cast<off_t>(kHeadSize)) != 0) return;
  s.rows = 0;
  s.first = 0;
  (void)WriteHead(s);
  if (s.alarmRaised) {
    s.alarmRaised = false;
    SetPendingMessageCode(kAlarmDatabase);
  }
}

void RaiseFullAlarm(Spool& s) {
  if (s.alarmRaised) return;
  s.alarmRaised = true;
  SetAlarmText("kolejka zapisów do bazy danych pełna (" + std::to_string(SqlSpoolMax()) +
               " rozmów), kolejne rozmowy tylko w rejestrach");
  SetAlarmModule(0);
  SetAlarmChannel(0);
  SetAlarmTime(Now());
  SetAlarmCode(kAlarmDatabase);
  ReportSystemEvent(kEventSqlFailed, 0, 0, "kolejka zapisów pełna");
}

// The rows of rozmowy with the call's values (all columns but the money and VAT figures).
std::optional<std::uint32_t> CountCallRows(TSqlQuery& query, const TRozRecEx& call) {
  static const char* const kColumns[] = {
      "rozliczenie", "zaznaczenie", "atrybut", "profil", "tryblinii", "typrozmowy",
      "wlascicielportu", "numernaglowka", "dataczasrozmowy", "transfer", "numerabonenta",
      "numerwybrany", "kodkonta", "numerddi", "nazwalinii", "numerlinii", "licznikttx",
      "licznikdzwonkow", "czastrwania", "notatka", "plantaryfa", "plantaryfb", "nazwataryfya",
      "numertaryfya", "numertaryfyb", "licznikimpa", "licznikimpb", "vata", "vatb", "cenaa",
      "cenab", "idrozmowcy", "idnagr", "osoba", "grupa1", "grupa2", "grupa3", "grupa4", "grupa5",
      "grupa6", "grupa7", "grupa8", "cti_id", "cti_cn", "kodz"};
  TSqlQuery values(query.Connection());
  InsertCallRecord(values, call);
  std::string sql = "SELECT COUNT(*) FROM rozmowy WHERE ";
  std::vector<std::pair<std::string, TSqlValue>> params;
  bool first = true;
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    const std::string column = kColumns[i];
    if (column == "vata" || column == "vatb" || column == "cenaa" || column == "cenab") continue;
    char name[8];
    std::snprintf(name, sizeof name, "Par%02X", static_cast<unsigned>(i));
    const TSqlValue* v = values.Param(name);
    if (v == nullptr) return std::nullopt;
    if (!first) sql += " AND ";
    first = false;
    sql += column + " <=> :" + name;
    params.emplace_back(name, *v);
  }
  sql += ";";
  query.SetSql(sql);
  for (auto& p : params) (void)query.SetParam(p.first, p.second);
  if (!query.Open() || query.RecordCount() != 1) return std::nullopt;
  const std::optional<std::string> cell = query.Value(0, 0);
  query.Close();
  if (!cell) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(cell->c_str(), nullptr, 10));
}

std::optional<std::uint32_t> CountAudioRows(TSqlQuery& query, const TRozRecEx& call) {
  query.SetSql("SELECT COUNT(*) FROM nagrania WHERE idnagr = :Par0;");
  (void)query.SetParam("Par0", RecordingKey(call).substr(0, 36));
  if (!query.Open() || query.RecordCount() != 1) return std::nullopt;
  const std::optional<std::string> cell = query.Value(0, 0);
  query.Close();
  if (!cell) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(cell->c_str(), nullptr, 10));
}

bool HasStoredAudio(const TRozRecEx& call) {
  return call.RecSize != 0 && call.RecSize != kRecSizeDeleted;
}

// One step of a row on an open connection: false on a database error (its text in error).
bool Advance(Spool& s, std::uint64_t index, Row& r, TSqlQuery& query, std::string& error) {
  auto fail = [&] {
    error = query.LastError();
    return false;
  };
  if (r.stage == kStageNew || r.stage == kStageCallCounted) {
    const std::optional<std::uint32_t> now = CountCallRows(query, r.call);
    if (!now) return fail();
    if (r.stage == kStageCallCounted && *now > r.callCount) {
      r.stage = kStageCallDone;  // the insert of an earlier attempt got through
    } else {
      if (r.stage == kStageNew) {
        r.callCount = *now;
        r.stage = kStageCallCounted;
        if (!WriteRow(s, index, r, true)) return false;
      }
      InsertCallRecord(query, r.call);
      if (!query.ExecSQL()) return fail();
      ReportSystemEvent(kEventSqlDone, 0, 0, {});
      r.stage = kStageCallDone;
    }
    (void)WriteRow(s, index, r, false);
  }
  const bool audio = r.withAudio && HasStoredAudio(r.call);
  if (!audio) {
    r.stage = kStageDone;
    return true;
  }
  if (r.stage == kStageCallDone || r.stage == kStageAudioCounted) {
    const std::optional<std::uint32_t> now = CountAudioRows(query, r.call);
    if (!now) return fail();
    if (r.stage == kStageAudioCounted && *now > r.audioCount) {
      r.stage = kStageDone;
      return true;
    }
    if (r.stage == kStageCallDone) {
      r.audioCount = *now;
      r.stage = kStageAudioCounted;
      if (!WriteRow(s, index, r, true)) return false;
    }
    const bool read = ReadStoredCallAudio(r.call);
    const bool run = read && InsertRecordingBlob(query, r.call);
    bool ok = true;
    if (run) {
      ok = query.ExecSQL();
      if (ok) ReportSystemEvent(kEventSqlDone, 0, 0, {});
    }
    if (std::vector<std::uint8_t>* blob = RecordingBlobStream()) {
      blob->clear();
      blob->shrink_to_fit();
    }
    // A missing or damaged image: only the call's row, as the output always did.
    if (!ok) return fail();
  }
  r.stage = kStageDone;
  return true;
}

}  // namespace

bool ReadStoredCallAudio(const TRozRecEx& call) {
  std::vector<std::uint8_t>* blob = RecordingBlobStream();
  if (blob == nullptr) return false;
  blob->clear();
  const std::uint64_t offset =
      (static_cast<std::uint64_t>(call.RecPosEx) << 32) | static_cast<std::uint64_t>(call.RecPos);
  for (int folder = 0; folder < 3; ++folder) {
    const std::string name = DayRecordingFileName(call.DataRozmowy, folder);
    if (name.empty()) continue;
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) continue;
    std::uint8_t head[16];
    if (PreadFully(fd.get(), head, sizeof head, offset) != sizeof head ||
        !IsWavHeader(head, static_cast<std::int32_t>(call.RecSize)))
      continue;
    blob->resize(call.RecSize);
    if (PreadFully(fd.get(), blob->data(), blob->size(), offset) == blob->size()) return true;
    blob->clear();
    return false;
  }
  return false;
}

SpoolResult SpoolSqlRow(const TRozRecEx& call, bool withAudio, bool checkTail) {
  Spool& s = S();
  if (!Open(s, true)) return SpoolResult::Failed;
  Row r;
  r.withAudio = withAudio;
  r.call = call;
  if (checkTail && s.rows > 0) {
    Row last;
    if (ReadRow(s, s.rows - 1, last) && last.withAudio == withAudio &&
        std::memcmp(&last.call, &call, sizeof call) == 0)
      return SpoolResult::Present;
  }
  if (s.rows - s.first >= SqlSpoolMax()) {
    RaiseFullAlarm(s);
    return SpoolResult::Full;
  }
  if (!WriteRow(s, s.rows, r, true)) {
    (void)::ftruncate(s.fd, static_cast<off_t>(kHeadSize + s.rows * kSqlSpoolRecordSize));
    return SpoolResult::Failed;
  }
  ++s.rows;
  return SpoolResult::Added;
}

std::uint32_t DrainSqlSpool(std::uint32_t budgetMs, bool force) {
  Spool& s = S();
  if (!Open(s, false)) return 0;
  if (s.first >= s.rows) {
    Compact(s);
    return 0;
  }
  const std::uint64_t start = TickMs();
  if (!force && s.failedOnce && start - s.lastFailMs < kSqlSpoolRetryMs)
    return static_cast<std::uint32_t>(s.rows - s.first);
  MutexLock lock(DatabaseLock());
  TSqlConnection* connection = SqlConnection();
  TSqlQuery* query = SqlQuery();
  if (connection == nullptr || query == nullptr) return static_cast<std::uint32_t>(s.rows - s.first);
  while (s.first < s.rows && TickMs() - start <= budgetMs) {
    Row r;
    if (!ReadRow(s, s.first, r)) {
      // A row that does not read back whole is passed over, and said.
      WriteLogSys("Error -> SqlSpool Row");
      ++s.first;
      (void)WriteHead(s);
      continue;
    }
    if (!connection->Connected()) (void)SqlReconnect(*connection);
    std::string error;
    if (!connection->Connected()) {
      error = connection->LastError();
    } else if (Advance(s, s.first, r, *query, error)) {
      ++s.first;
      (void)WriteHead(s);
      s.failedOnce = false;
      continue;
    }
    if (connection->Connected() && !error.empty()) connection->Disconnect();
    ReportSystemEvent(kEventSqlFailed, 0, 0, error);
    s.failedOnce = true;
    s.lastFailMs = TickMs();
    break;
  }
  Compact(s);
  return static_cast<std::uint32_t>(s.rows - s.first);
}

std::uint32_t SqlSpoolCount() {
  Spool& s = S();
  if (!Open(s, false)) return 0;
  return static_cast<std::uint32_t>(s.rows - s.first);
}

void ResetSqlSpool() {
  Spool& s = S();
  Close(s);
  s.path.clear();
  s.absent = false;
  s.failedOnce = false;
  s.lastFailMs = 0;
  s.alarmRaised = false;
}

}  // namespace orv
