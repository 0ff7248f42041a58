/*
 * Takes one finished call through pricing, the registers and the export that the mode selects.
 * ProcessFinishedCall runs the chain: PrepareFinishedCall bills the record in place and can stop
 * it, the register append follows, then OutputFinishedCall writes a file, renames a WAV or spools
 * a database row, and the spool is drained last. The line and name builders read the record as
 * billing left it, so they belong after that step. The two file writers return false after taking
 * back what they wrote, which lets a caller try again.
 */
#include "billing/UFinishedCallOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
#include "billing/UDiskReserve.h"
#include "billing/URecordingImage.h"
#include "billing/URegisters.h"
#include "billing/USqlDatabase.h"
#include "billing/USqlInsert.h"
#include "billing/USqlSpool.h"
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

namespace orv {

namespace {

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
  // The test comes before the subtraction because both sizes are unsigned: a longer value would
  // wrap to a huge fill count.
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

// Compares ASCII ranges directly, so the locale has no say and bytes above 127 fail, as do "." and
// "/".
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

// Amounts are whole ten-thousandths: 12300 gives 1.23.
double Money(std::int64_t v) { return static_cast<double>(v) / 10000.0; }

// Two sizes mean that there is no audio: 0 and the deleted mark. The not-output mark is not tested
// here, since PrepareFinishedCall stops such a call earlier.
bool HasStoredAudio(const TRozRecEx& call) {
  return call.RecSize != 0 && call.RecSize != kRecSizeDeleted;
}

// The file name is joined on directly, so the folder has to end in a separator.
std::string InfoFolder() {
  const std::string f = GetInfoDir();
  return f.empty() ? GetDataFolder() : f;
}

// Writes the whole text to a new or replaced file; false when it did not go whole.
bool WriteDescriptionFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Cleared so that a short write which sets no errno is not taken for a full disk because of an
  // older error.
  errno = 0;
  bool ok = PwriteFully(fd, text.data(), text.size(), 0);
  // The second try starts at offset 0 again and so overwrites whatever part the first one left.
  if (!ok && NoSpaceError(errno) && ReleaseDiskReserve()) ok = PwriteFully(fd, text.data(), text.size(), 0);
  ::close(fd);
  // A reader must not find half a description. O_TRUNC has already emptied an earlier file of this
  // name, so nothing older is lost by the unlink.
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// Best effort: a missing source, a taken target or a failed link leaves the files as they are, and
// the caller is not told.
void RenameSharedWav(const TRozRecEx& call, std::uint16_t channel, std::uint8_t mode) {
  const std::string from = SharedRecordingWavName(call, channel);
  if (from.empty() || ::access(from.c_str(), F_OK) != 0) return;
  const std::string to = GetShareDir() + ExportWavName(call, channel, mode);
  // Never over an existing file: link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) == 0) ::unlink(from.c_str());
}

}  // namespace

std::string FormatScientific23(double value) {
  char buf[64];
  // The sign is dropped here and put back as one character below. The mantissa takes 16
  // characters, so blank or minus, mantissa, "E", sign and 4 digits make 23.
  std::snprintf(buf, sizeof buf, "%.14E", std::fabs(value));
  // buf: d.ddddddddddddddE+xx (at least two exponent digits).
  std::string s(buf);
  const auto e = s.find('E');
  // Infinity and NaN print without an exponent and come back as text with the sign column only,
  // not 23 characters long.
  if (e == std::string::npos || !std::isfinite(value)) return std::string(value < 0 ? "-" : " ") + s;
  const std::string mantissa = s.substr(0, e);
  const char sign = s[e + 1];
  // Skips "E" and its sign: "E-03" gives 3, which is padded to "0003" behind the sign kept above.
  const int exponent = std::atoi(s.c_str() + e + 2);
  // Negative zero has its sign bit set but gets the blank, like plain zero.
  return std::string(std::signbit(value) && value != 0 ? "-" : " ") + mantissa + "E" + sign +
         ZeroPad(exponent, 4);
}

std::string BuildCallTextLine(const TRozRecEx& call, std::uint8_t mode,
                              const std::string& sharedWav) {
  const bool desc = mode == kExportDescription;
  const std::string sep = mode == kExportCommaText ? "," : "\t";
  std::string out;
  // Width 0 marks a field that is ready as it stands; the description pads nothing. The separator
  // follows every field, the last one too, so what comes after the fields needs none of its own.
  auto field = [&](const std::string& plain, std::size_t width) {
    out += desc || width == 0 ? plain : Right(plain, width);
    out += sep;
  };
  field(ToAnsi(TypRozmowyName(call.TypRozmowy)), 0);
  field(DatePart(call.DataRozmowy), 0);
  field(TimePart(call.DataRozmowy), 0);
  field(std::string(call.NumerAbonenta.Raw()), 16);
  // The padded lines hold the column with a blank, while the description leaves the field empty.
  field(call.Transfer ? "*" : (desc ? "" : " "), 0);
  field(std::to_string(call.NumerLinii), 3);
  field(DialledNumber(call), 16);
  field(std::string(call.KodKonta.Raw()), 16);
  field(std::to_string(call.CzasTrwania), 5);
  // The amount is padded to 8 before the currency is added, so the pair goes in with width 0. The
  // literal is UTF-8 and has to be converted, as the rest of the line is Windows-1250.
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
    // A call without stored audio gets an empty field whatever name was passed, so the key stays
    // in the 20th column.
    field(HasStoredAudio(call) ? sharedWav : std::string(), 0);
    out += RecordingKey(call);
    return out;
  }
  // Without the key, the comma line ends in the separator of its 18th field.
  if (mode == kExportTabText) out += RecordingKey(call);
  out += "\r\n";
  return out;
}

std::string ExportWavName(const TRozRecEx& call, std::uint16_t channel, std::uint8_t mode) {
  std::string number;
  // An odd call type takes the DDI/MSN number, an even one the dialled number. Mode 5 alone falls
  // back to the dialled number when the first is blank; mode 7 goes on with "^".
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
    // Keeps the name's shape for an unusable time. Two such calls may then share a name, and the
    // link in RenameSharedWav refuses the second.
    name += "00000000_000000";
  }
  return name + ".wav";
}

std::string FormatCallSummary(const TRozRecEx& call) {
  // 3725 s gives 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 5 seconds. Hours do not wrap at 24.
  const unsigned s = call.CzasTrwania;
  return " " + DatePart(call.DataRozmowy) + "  " + TimePart(call.DataRozmowy) + "  " +
         ZeroPad(call.NumerLinii, 3) + "  " + ZeroPad(s / 3600, 2) + ":" + ZeroPad(s / 60 % 60, 2) +
         "'" + ZeroPad(s % 60, 2) + "\" ";
}

bool AppendCallTextLine(const std::string& path, const std::string& line, bool checkTail) {
  // Opened for reading as well, to look at the tail. O_APPEND must stay out: on Linux it makes
  // pwrite ignore the offset, and the line has to go exactly at end.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.ok()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  std::uint64_t end = static_cast<std::uint64_t>(st.st_size);
  if (end > 0) {
    // What a writer cut short (or another program left) ends at its last line end: a half line
    // would glue itself to ours.
    char last = '\n';
    if (PreadFully(fd.get(), &last, 1, end - 1) != 1) return false;
    if (last != '\n') {
      std::vector<char> tail(static_cast<std::size_t>(std::min<std::uint64_t>(end, 65536)));
      const std::uint64_t from = end - tail.size();
      if (PreadFully(fd.get(), tail.data(), tail.size(), from) != tail.size()) return false;
      std::uint64_t cut = from;
      for (std::size_t i = tail.size(); i > 0; --i)
        if (tail[i - 1] == '\n') {
          // The byte after the last line end becomes the new end. For "first\r\nhalf a li" the
          // "\n" is at index 6, so i is 7 and 7 bytes stay.
          cut = from + i;
          break;
        }
      if (::ftruncate(fd.get(), static_cast<off_t>(cut)) != 0) return false;
      end = cut;
    } else if (checkTail && end >= line.size()) {
      // Reached when the file ends in a whole line. A failed read here counts as no match, and the
      // line is written.
      std::string tail(line.size(), '\0');
      if (PreadFully(fd.get(), tail.data(), tail.size(), end - line.size()) == tail.size() &&
          tail == line)
        return true;
    }
  }
  errno = 0;
  bool ok = PwriteFully(fd.get(), line.data(), line.size(), end);
  if (!ok) {
    (void)::ftruncate(fd.get(), static_cast<off_t>(end));
    if (NoSpaceError(errno) && ReleaseDiskReserve()) {
      // Same offset as the first try, after the cut, so the line cannot appear twice.
      ok = PwriteFully(fd.get(), line.data(), line.size(), end);
      if (!ok) (void)::ftruncate(fd.get(), static_cast<off_t>(end));
    }
  }
  return ok;
}

// The order matters: billing sees the attribute the record came with, the argument replaces it
// afterwards, and the attribute-15 bit is set last so that it covers both sources. A false result
// may still leave the record changed.
bool PrepareFinishedCall(TRozRecEx& call, std::uint8_t attribute) {
  if (BillCall(call) == -2) return false;
  if (attribute > 0) call.AtrybutRozmowy = attribute;
  if (call.RecSize == kRecSizeNotOutput) return false;
  if (call.AtrybutRozmowy == 15) call.RozmRozliczona |= kRozmAttribute15;
  return true;
}

bool OutputFinishedCall(const TRozRecEx& call, const TRecordingSlot& recording,
                        TFinishedProgress& progress) {
  const bool recovered = progress.Recovered != 0;
  const std::uint8_t mode = GetAutoExportMode();
  switch (mode) {
    case kExportDescription: {
      // Named once, so a second try (or a restart) writes the same file again.
      if (progress.OutputName.Length() == 0) (void)progress.OutputName.SetRaw(CallInfoTextFileName());
      // The WAV name goes in only when audio is stored. False sends the caller back with the same
      // OutputName.
      return WriteDescriptionFile(
          std::string(progress.OutputName.Raw()),
          BuildCallTextLine(call, mode,
                            HasStoredAudio(call) ? SharedRecordingWavName(call, recording.Channel) : ""));
    }
    case kExportTabText:
    case kExportCommaText:
      return AppendCallTextLine(InfoFolder() + kCallTextFileName, BuildCallTextLine(call, mode, {}),
                                recovered);
    case kExportSqlCalls:
    case kExportSqlCallsAndAudio:
      switch (SpoolSqlRow(call, mode == kExportSqlCallsAndAudio && HasStoredAudio(call), recovered)) {
        case SpoolResult::Failed:
          return false;
        case SpoolResult::Added:
        case SpoolResult::Present:
          return true;
        // A full spool counts as done, so the caller does not keep retrying; the row is given up.
        case SpoolResult::Full:
          return true;
      }
      return true;
    case kExportWavName1:
    case kExportWavName2:
      RenameSharedWav(call, recording.Channel, mode);
      return true;
    default:
      // No export, or an unknown mode, is finished at once.
      return true;
  }
}

// The record is registered before any output, so a failed export still leaves it in the registers.
// The output result is dropped: there is one try here and no retry.
void ProcessFinishedCall(TRozRecEx& call, const TRecordingSlot& recording, std::uint8_t attribute) {
  if (!PrepareFinishedCall(call, attribute)) return;
  AppendCallRecord(call);
  // All zero means Recovered is 0, so the last-line comparison is off and two equal calls give two
  // lines.
  TFinishedProgress progress{};
  (void)OutputFinishedCall(call, recording, progress);
  const std::uint8_t mode = GetAutoExportMode();
  if (mode == kExportSqlCalls || mode == kExportSqlCallsAndAudio)
    (void)DrainSqlSpool(kSqlDrainBudgetMs, true);
}

}  // namespace orv
