#include "billing/UFinishedCallOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "billing/UBillingCost.h"
#include "billing/UBlobStream.h"
#include "billing/URecordingImage.h"
#include "billing/URegisters.h"
#include "billing/USqlDatabase.h"
#include "billing/USqlInsert.h"
#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/ULogSys.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "k6/URecNames.h"
#include "k6/UWavForm.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

std::atomic<CallTextPause> g_pause{nullptr};

void Pause(std::uint32_t ms) {
  if (CallTextPause p = g_pause.load()) {
    p(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Date-times the calendar can show.
bool Formattable(TDateTime t) { return std::isfinite(t) && t > -693594.0 && t < 2958466.0; }

std::string DatePart(TDateTime t) {
  if (!Formattable(t)) return "\?\?\?\?-\?\?-\?\?";
  const DateParts p = DecodeDateTime(t);
  return ZeroPad(p.year, 4) + "-" + ZeroPad(p.month, 2) + "-" + ZeroPad(p.day, 2);
}

std::string TimePart(TDateTime t) {
  if (!Formattable(t)) return "\?\?:\?\?";
  const DateParts p = DecodeDateTime(t);
  return ZeroPad(p.hour, 2) + ":" + ZeroPad(p.minute, 2);
}

// Right-aligned in width characters, longer values whole.
std::string Right(std::string_view v, std::size_t width) {
  std::string out;
  if (v.size() < width) out.assign(width - v.size(), ' ');
  out += v;
  return out;
}

std::string Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// NumerWybrany as digits (unpacked when the packed form is in use), Windows-1250.
std::string DialledNumber(const TRozRecEx& call) {
  if (SpecialPackDtmf()) return BCDToNumber(call.NumerWybrany.Raw());
  return std::string(call.NumerWybrany.Raw());
}

bool SafeNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '+' ||
         c == '*' || c == '#' || c == '^' || c == '_' || c == '-';
}

std::string SafeNamePart(std::string_view v) {
  std::string out(v);
  for (char& c : out)
    if (!SafeNameChar(c)) c = '_';
  return out;
}

double Money(std::int64_t v) { return static_cast<double>(v) / 10000.0; }

bool HasStoredAudio(const TRozRecEx& call) {
  return call.RecSize != 0 && call.RecSize != kRecSizeDeleted;
}

std::string InfoFolder() {
  const std::string f = GetInfoDir();
  return f.empty() ? GetDataFolder() : f;
}

// Writes the whole text to a new or replaced file.
void WriteDescriptionFile(const std::string& text) {
  const std::string path = CallInfoTextFileName();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)PwriteFully(fd, text.data(), text.size(), 0);
  ::close(fd);
}

void AppendCallText(const std::string& line) {
  const std::string path = InfoFolder() + kCallTextFileName;
  for (int attempt = 0; attempt < kCallTextTries; ++attempt) {
    if (attempt > 0) Pause(kCallTextRetryMs);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    std::size_t done = 0;
    bool ok = true;
    while (done < line.size()) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (ok || done > 0) return;  // a half line is not written twice
  }
}

// The audio of the call read from its day file into the blob stream: the first recordings folder
// whose day file holds a WAV image of RecSize bytes at the call's position. False when none does.
bool ReadCallAudio(const TRozRecEx& call) {
  std::vector<std::uint8_t>* blob = RecordingBlobStream();
  if (blob == nullptr) return false;
  blob->clear();
  const std::uint64_t offset =
      (static_cast<std::uint64_t>(call.RecPosEx) << 32) | static_cast<std::uint64_t>(call.RecPos);
  for (int folder = 0; folder < 3; ++folder) {
    const std::string name = DayRecordingFileName(call.DataRozmowy, folder);
    if (name.empty()) continue;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::uint8_t head[16];
    const bool found = PreadFully(fd, head, sizeof head, offset) == sizeof head &&
                       IsWavHeader(head, static_cast<std::int32_t>(call.RecSize));
    if (found) {
      blob->resize(call.RecSize);
      const bool whole = PreadFully(fd, blob->data(), blob->size(), offset) == blob->size();
      ::close(fd);
      if (whole) return true;
      blob->clear();
      return false;
    }
    ::close(fd);
  }
  return false;
}

// Up to three attempts under DatabaseLock: each inserts the call row and, with audio, the
// recording row; an attempt succeeds when its last insert does.
void InsertIntoDatabase(const TRozRecEx& call, bool withAudio) {
  MutexLock lock(DatabaseLock());
  TSqlConnection* connection = SqlConnection();
  TSqlQuery* query = SqlQuery();
  if (connection == nullptr || query == nullptr) return;
  for (int attempt = 0; attempt < kSqlInsertAttempts; ++attempt) {
    if (!connection->Connected()) (void)SqlReconnect(*connection);
    if (!connection->Connected()) continue;
    InsertCallRecord(*query, call);
    if (!query->ExecSQL()) {
      const std::string error = query->LastError();
      connection->Disconnect();
      ReportSystemEvent(kEventSqlFailed, 0, 0, error);
      continue;
    }
    ReportSystemEvent(kEventSqlDone, 0, 0, {});
    if (!withAudio || !InsertRecordingBlob(*query, call)) return;
    if (query->ExecSQL()) {
      ReportSystemEvent(kEventSqlDone, 0, 0, {});
      return;
    }
    const std::string error = query->LastError();
    connection->Disconnect();
    ReportSystemEvent(kEventSqlFailed, 0, 0, error);
  }
}

void RenameSharedWav(const TRozRecEx& call, std::uint16_t channel, std::uint8_t mode) {
  const std::string from = SharedRecordingWavName(call, channel);
  if (from.empty() || ::access(from.c_str(), F_OK) != 0) return;
  const std::string to = GetShareDir() + ExportWavName(call, channel, mode);
  // Never over an existing file: link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) == 0) ::unlink(from.c_str());
}

}  // namespace

void SetCallTextPause(CallTextPause pause) { g_pause.store(pause); }

std::string FormatScientific23(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", std::fabs(value));
  // buf: d.ddddddddddddddE+xx (at least two exponent digits).
  std::string s(buf);
  const auto e = s.find('E');
  if (e == std::string::npos || !std::isfinite(value)) return std::string(value < 0 ? "-" : " ") + s;
  const std::string mantissa = s.substr(0, e);
  const char sign = s[e + 1];
  const int exponent = std::atoi(s.c_str() + e + 2);
  return std::string(std::signbit(value) && value != 0 ? "-" : " ") + mantissa + "E" + sign +
         ZeroPad(exponent, 4);
}

std::string BuildCallTextLine(const TRozRecEx& call, std::uint8_t mode,
                              const std::string& sharedWav) {
  const bool desc = mode == kExportDescription;
  const std::string sep = mode == kExportCommaText ? "," : "\t";
  std::string out;
  auto field = [&](const std::string& plain, std::size_t width) {
    out += desc || width == 0 ? plain : Right(plain, width);
    out += sep;
  };
  field(ToAnsi(TypRozmowyName(call.TypRozmowy)), 0);
  field(DatePart(call.DataRozmowy), 0);
  field(TimePart(call.DataRozmowy), 0);
  field(std::string(call.NumerAbonenta.Raw()), 16);
  field(call.Transfer ? "*" : (desc ? "" : " "), 0);
  field(std::to_string(call.NumerLinii), 3);
  field(DialledNumber(call), 16);
  field(std::string(call.KodKonta.Raw()), 16);
  field(std::to_string(call.CzasTrwania), 5);
  field(desc ? FormatScientific23(Money(call.CenaRozmowy))
             : Right(Fixed2(Money(call.CenaRozmowy)), 8) + ToAnsi("zł"),
        0);
  field(std::to_string(call.NumerTaryfy), 2);
  field(std::to_string(call.PlanTaryfikacji), 1);
  field(std::string(call.NazwaTaryfy.Raw()), 16);
  field(std::to_string(call.LicznikImp), 5);
  field(ToAnsi(AtrybutName(call.AtrybutRozmowy)), 0);
  field(std::to_string(call.LicznikDzwonkow), 5);
  field(desc ? FormatScientific23(call.VAT) : Right(Fixed2(call.VAT), 5) + "%", 0);
  field(std::string(call.NumerDDI_MSN.Raw()), 16);
  if (desc) {
    field(HasStoredAudio(call) ? sharedWav : std::string(), 0);
    out += RecordingKey(call);
    return out;
  }
  if (mode == kExportTabText) out += RecordingKey(call);
  out += "\r\n";
  return out;
}

std::string ExportWavName(const TRozRecEx& call, std::uint16_t channel, std::uint8_t mode) {
  std::string number;
  if (call.TypRozmowy & 1) {
    number = StripBlanks(call.NumerDDI_MSN.Raw());
    if (number.empty() && mode == kExportWavName1) number = StripBlanks(DialledNumber(call));
  } else {
    number = StripBlanks(DialledNumber(call));
  }
  number = number.empty() ? "^" : SafeNamePart(number);
  std::string name = ZeroPad(channel, 2) + "_";
  if (mode == kExportWavName2) name += SafeNamePart(StripBlanks(call.NumerAbonenta.Raw())) + "_";
  name += number + "_";
  if (Formattable(call.DataRozmowy)) {
    const DateParts p = DecodeDateTime(call.DataRozmowy);
    name += ZeroPad(p.year, 4) + ZeroPad(p.month, 2) + ZeroPad(p.day, 2) + "_" + ZeroPad(p.hour, 2) +
            ZeroPad(p.minute, 2) + ZeroPad(p.second, 2);
  } else {
    name += "00000000_000000";
  }
  return name + ".wav";
}

std::string FormatCallSummary(const TRozRecEx& call) {
  const unsigned s = call.CzasTrwania;
  return " " + DatePart(call.DataRozmowy) + "  " + TimePart(call.DataRozmowy) + "  " +
         ZeroPad(call.NumerLinii, 3) + "  " + ZeroPad(s / 3600, 2) + ":" + ZeroPad(s / 60 % 60, 2) +
         "'" + ZeroPad(s % 60, 2) + "\" ";
}

void ProcessFinishedCall(TRozRecEx& call, const TRecordingSlot& recording, std::uint8_t attribute) {
  if (BillCall(call) == -2) return;
  if (attribute > 0) call.AtrybutRozmowy = attribute;
  if (call.RecSize == kRecSizeNotOutput) return;
  if (call.AtrybutRozmowy == 15) call.RozmRozliczona |= kRozmAttribute15;
  AppendCallRecord(call);

  const std::uint8_t mode = GetAutoExportMode();
  switch (mode) {
    case kExportDescription:
      WriteDescriptionFile(BuildCallTextLine(
          call, mode, HasStoredAudio(call) ? SharedRecordingWavName(call, recording.Channel) : ""));
      break;
    case kExportTabText:
    case kExportCommaText:
      AppendCallText(BuildCallTextLine(call, mode, {}));
      break;
    case kExportSqlCalls:
      InsertIntoDatabase(call, false);
      break;
    case kExportSqlCallsAndAudio: {
      const bool audio = HasStoredAudio(call) && ReadCallAudio(call);
      InsertIntoDatabase(call, audio);
      if (std::vector<std::uint8_t>* blob = RecordingBlobStream()) {
        blob->clear();
        blob->shrink_to_fit();
      }
      break;
    }
    case kExportWavName1:
    case kExportWavName2:
      RenameSharedWav(call, recording.Channel, mode);
      break;
    default:
      break;
  }
}

}  // namespace orv
