// Day and slice names as clients send them. A name is taken only in its one exact form (folder
// digit 0-2, a real date, 32 hexadecimal digits), and whatever it is, the file it names lies in the
// recordings folder under a "Rec_" name built from the date: never a path of the client's making.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "billing/UDayFiles.h"
#include "core/URecordingSettings.h"

namespace {

// Folders that do not exist: the procedures can run without touching a real file.
void SetFolders() {
  static bool done = false;
  if (done) return;
  done = true;
  orv::SetRecMainDir("/nonexistent-orvanta-fuzz/0/");
  orv::SetRecSpare1Dir("/nonexistent-orvanta-fuzz/1/");
  orv::SetRecSpare2Dir("");
}

bool HexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  SetFolders();
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  TDayName day;
  if (ParseDayName(name, day)) {
    if (size != 9 || day.Folder < 0 || day.Folder > 2) __builtin_trap();
    char again[16];
    std::snprintf(again, sizeof again, "%d%04d%02d%02d", day.Folder, day.Year, day.Month, day.Day);
    if (name != again) __builtin_trap();
    const std::string file = DayNameFile(day);
    const std::string folder = RecordingFolder(day.Folder);
    char base[32];
    std::snprintf(base, sizeof base, "Rec_%04d_%02d_%02d.K6Q", day.Year, day.Month, day.Day);
    if (folder.empty() ? !file.empty() : file != folder + base) __builtin_trap();
  }
  TSliceName slice;
  if (ParseSliceName(name, slice)) {
    if (size != 41) __builtin_trap();
    for (std::size_t i = 9; i < 41; ++i)
      if (!HexDigit(name[i])) __builtin_trap();
  }
  if (RecordingDaySize(name) != 0) __builtin_trap();
  const TRecordingSlice s = OpenRecordingSlice(name);
  if (s.Handle != -1 || s.Length != 0) __builtin_trap();
  if (DeleteRecordingDay(name)) __builtin_trap();
  return 0;
}
