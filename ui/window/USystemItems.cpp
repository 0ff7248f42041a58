#include "ui/window/USystemItems.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "core/UConvert.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsTexts.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"

namespace orv {
namespace {

using E = InplaceKind;
using V = SystemValueKind;
using C = SystemChoices;

// ---- adapters from core's accessors to the row's (arg) signatures

template <std::uint8_t (*Get)()>
std::int64_t Byte(std::uint8_t) { return Get(); }
template <void (*Set)(std::uint8_t)>
void SetByte(std::uint8_t, std::int64_t v) { Set(static_cast<std::uint8_t>(v)); }
template <std::uint8_t (*Get)(std::uint8_t)>
std::int64_t ByteAt(std::uint8_t arg) { return Get(arg); }
template <void (*Set)(std::uint8_t, std::uint8_t)>
void SetByteAt(std::uint8_t arg, std::int64_t v) { Set(arg, static_cast<std::uint8_t>(v)); }
template <std::string (*Get)()>
std::string Text(std::uint8_t) { return Get(); }
template <void (*Set)(std::string_view)>
void SetText(std::uint8_t, std::string_view t) { Set(t); }
template <std::string (*Get)(std::uint8_t)>
std::string TextAt(std::uint8_t arg) { return Get(arg); }
template <void (*Set)(std::uint8_t, std::string_view)>
void SetTextAt(std::uint8_t arg, std::string_view t) { Set(arg, t); }

// A row of one index.
constexpr SystemEditorRow Switch(std::uint8_t i, SystemNumberGet get, SystemNumberSet set, bool checkedIsOne = true) {
  return {i, i, 1, E::CheckBox, V::Switch, 0, 1, C::None, checkedIsOne, get, set, nullptr, nullptr};
}
constexpr SystemEditorRow Priority(std::uint8_t i, std::int32_t max, SystemNumberGet get, SystemNumberSet set) {
  return {i, i, 1, E::TrackBar, V::Inverted, 0, max, C::None, false, get, set, nullptr, nullptr};
}
constexpr SystemEditorRow Folder(std::uint8_t i, SystemTextGet get, SystemTextSet set) {
  return {i, i, 1, E::Edit, V::Folder, 255, -1, C::None, false, nullptr, nullptr, get, set};
}
constexpr SystemEditorRow Choice(std::uint8_t i, SystemChoices choices, SystemNumberGet get, SystemNumberSet set) {
  return {i, i, 1, E::ComboBox, V::Choice, 0, -1, choices, false, get, set, nullptr, nullptr};
}
constexpr SystemEditorRow Number(std::uint8_t i, std::uint8_t length, std::int32_t max, SystemNumberGet get,
                                 SystemNumberSet set) {
  return {i, i, 1, E::Edit, V::Number, length, max, C::None, false, get, set, nullptr, nullptr};
}

// The K5 instance items of "Bilingi": four per instance from index 52 on.
constexpr std::uint8_t kFirstProfile = 52;
constexpr std::uint8_t kFirstLocation = 55;
constexpr std::uint8_t kInstanceItems = 4;
constexpr std::uint8_t kLocationLength = 8;
constexpr std::uint8_t kFirstCardPort = 35;
// Item 27 is seconds in two digits, item 31 a percentage.
constexpr std::int32_t kBillingDelayMax = 99;
constexpr std::int32_t kBufferFullMax = 100;

constexpr std::array<SystemEditorRow, 36> kRows = {{
    Switch(1, &Byte<GetAutostart>, &SetByte<SetAutostart>),
    Switch(2, &Byte<GetK6Enabled>, &SetByte<SetK6Enabled>),
    Switch(3, &Byte<GetK5Enabled>, &SetByte<SetK5Enabled>),
    Switch(4, &Byte<GetP7Enabled>, &SetByte<SetP7Enabled>),
    Switch(5, &Byte<GetW8Enabled>, &SetByte<SetW8Enabled>),
    Priority(6, 3, &Byte<GetK6ThreadPriority>, &SetByte<SetK6ThreadPriority>),
    Priority(7, 3, &Byte<GetK5P7ThreadPriority>, &SetByte<SetK5P7ThreadPriority>),
    Priority(8, 3, &Byte<GetW8ThreadPriority>, &SetByte<SetW8ThreadPriority>),
    Priority(9, 1, &Byte<GetProcessPriority>, &SetByte<SetProcessPriority>),
    Priority(10, 3, &Byte<GetMainThreadPriority>, &SetByte<SetMainThreadPriority>),
    Folder(12, &Text<GetRecBufferDir>, &SetText<SetRecBufferDir>),
    Folder(13, &Text<GetPlaybackDir>, &SetText<SetPlaybackDir>),
    Folder(14, &Text<GetRecMainDir>, &SetText<SetRecMainDir>),
    Folder(15, &Text<GetRecSpare1Dir>, &SetText<SetRecSpare1Dir>),
    Folder(16, &Text<GetRecSpare2Dir>, &SetText<SetRecSpare2Dir>),
    Folder(17, &Text<GetExportDir>, &SetText<SetExportDir>),
    Folder(18, &Text<GetPromptsDir>, &SetText<SetPromptsDir>),
    Folder(19, &Text<GetProgramsDir>, &SetText<SetProgramsDir>),
    Folder(20, &Text<GetShareDir>, &SetText<SetShareDir>),
    Folder(21, &Text<GetInfoDir>, &SetText<SetInfoDir>),
    Folder(22, &Text<GetArchiveDir>, &SetText<SetArchiveDir>),
    Switch(24, &Byte<GetDeleteExpiredCalls>, &SetByte<SetDeleteExpiredCalls>),
    Switch(25, &Byte<GetDeleteExpiredRecordings>, &SetByte<SetDeleteExpiredRecordings>),
    Switch(26, &Byte<GetJoinedCallsEnabled>, &SetByte<SetJoinedCallsEnabled>),
    Number(27, 2, kBillingDelayMax, &Byte<GetBillingDelayTime>, &SetByte<SetBillingDelayTime>),
    Choice(28, C::ExportModes, &Byte<GetAutoExportMode>, &SetByte<SetAutoExportMode>),
    Switch(29, &Byte<GetAutoDeleteRegistrations>, &SetByte<SetAutoDeleteRegistrations>),
    Choice(30, C::DeleteAges, &Byte<GetDeleteRegistrationsAge>, &SetByte<SetDeleteRegistrationsAge>),
    Number(31, 3, kBufferFullMax, &Byte<GetDeleteWhenBufferFull>, &SetByte<SetDeleteWhenBufferFull>),
    Switch(32, &Byte<GetAutoArchive>, &SetByte<SetAutoArchive>),
    Switch(33, &Byte<GetCallerIdFromDatabase>, &SetByte<SetCallerIdFromDatabase>),
    {kFirstCardPort, 50, 1, E::CheckBox, V::Switch, 0, 1, C::None, false, &ByteAt<GetMultiCardPortEnabled>,
     &SetByteAt<SetMultiCardPortEnabled>, nullptr, nullptr},
    {kFirstProfile, 80, kInstanceItems, E::ComboBox, V::Choice, 0, -1, C::RecorderProfiles, false,
     &ByteAt<GetRecorderProfile>, &SetByteAt<SetRecorderProfile>, nullptr, nullptr},
    {kFirstLocation, 83, kInstanceItems, E::Edit, V::Text, kLocationLength, -1, C::None, false, nullptr, nullptr,
     &TextAt<GetRecorderLocation>, &SetTextAt<SetRecorderLocation>},
    Switch(203, &Byte<GetRemoteAssistAllowed>, &SetByte<SetRemoteAssistAllowed>, false),
    Choice(204, C::StartupLevels, &Byte<GetStartupLevel>, &SetByte<SetStartupLevel>),
}};

static_assert(kRows.back().first == 204, "every row listed");

bool Covers(const SystemEditorRow& r, int index) {
  return index >= r.first && index <= r.last && (index - r.first) % r.step == 0;
}

template <std::size_t N>
std::vector<std::string> List(const std::array<std::string_view, N>& table) {
  return std::vector<std::string>(table.begin(), table.end());
}

}  // namespace

std::span<const SystemEditorRow> SystemEditorRows() { return kRows; }

const SystemEditorRow* SystemEditorAt(int index) {
  for (const SystemEditorRow& r : SystemEditorRows())
    if (Covers(r, index)) return &r;
  return nullptr;
}

std::uint8_t SystemEditorArg(const SystemEditorRow& row, int index) {
  if (row.first == kFirstCardPort) return static_cast<std::uint8_t>(index - kFirstCardPort);
  if (row.step == kInstanceItems) return static_cast<std::uint8_t>((index - row.first) / kInstanceItems + 1);
  return 0;
}

std::vector<std::string> SystemChoiceTexts(SystemChoices choices) {
  switch (choices) {
    case C::ExportModes: return List(kAutoExportModeTexts);
    case C::DeleteAges: return List(kDeleteRegistrationsAgeTexts);
    case C::StartupLevels: return List(kStartupLevelTexts);
    case C::RecorderProfiles: return List(kRecorderProfileTexts);
    case C::None: break;
  }
  return {};
}

TInplaceValue SystemEditorStart(const SystemEditorRow& row, int index) {
  TInplaceValue v;
  v.kind = row.editor;
  v.name = "Ust";
  v.tag = index;
  const std::uint8_t arg = SystemEditorArg(row, index);
  if (row.value == V::Text || row.value == V::Folder) {
    v.text = row.getText(arg);
    return v;
  }
  const std::int64_t n = row.getNumber(arg);
  switch (row.value) {
    case V::Switch: v.checked = row.checkedIsOne ? n == 1 : n != 0; break;
    // A stored value beyond the bar's range puts the thumb at the lowest priority's end.
    case V::Inverted: v.position = static_cast<int>(row.maxValue - std::min<std::int64_t>(n, row.maxValue)); break;
    case V::Choice: v.index = static_cast<int>(n); break;
    case V::Number: v.text = std::to_string(n); break;
    case V::Text:
    case V::Folder: break;
  }
  return v;
}

TCommitOutcome CommitSystemValue(const TInplaceValue& value) {
  TCommitOutcome out;
  const SystemEditorRow* row = SystemEditorAt(value.tag);
  if (value.name != "Ust" || row == nullptr || row->editor != value.kind) return out;
  const std::uint8_t arg = SystemEditorArg(*row, value.tag);
  switch (row->value) {
    case V::Switch: row->setNumber(arg, value.checked ? 1 : 0); break;
    case V::Inverted:
      if (value.position < 0 || value.position > row->maxValue) return out;
      row->setNumber(arg, row->maxValue - value.position);
      break;
    case V::Choice:
      if (value.index < 0) return out;
      row->setNumber(arg, value.index);
      break;
    case V::Number: {
      const std::int64_t n = StrToInt64Val(value.text);
      if (n < 0 || n > row->maxValue) {
        out.outOfRange = true;
        out.rangeMax = row->maxValue;
        return out;
      }
      row->setNumber(arg, n);
      break;
    }
    case V::Text: row->setText(arg, value.text); break;
    case V::Folder: row->setText(arg, NormalizeFolderSetting(value.text)); break;
  }
  out.stored = true;
  return out;
}

std::string NormalizeFolderSetting(std::string_view text) {
  if (text.empty()) return {};
  std::string folder(text);
  if (folder.back() != '/') folder += '/';
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return GetDataFolder();
  return folder;
}

SystemDialogItem SystemDialogAt(int index) {
  constexpr int kFirstRecorder = kFirstProfile + 1;
  constexpr int kLastBilling = kFirstProfile + 8 * kInstanceItems - 1;
  if (index >= kFirstRecorder && index <= kLastBilling) {
    const int offset = (index - kFirstProfile) % kInstanceItems;
    const auto n = static_cast<std::uint8_t>((index - kFirstProfile) / kInstanceItems + 1);
    if (offset == 1) return {SystemDialog::K5Setup, n};
    if (offset == 2) return {SystemDialog::BillingConfig, n};
    return {};
  }
  if (index == 85) return {SystemDialog::NetServer, 0};
  if (index == 86) return {SystemDialog::Accounts, 0};
  if (index >= 122 && index <= 129) return {SystemDialog::K6Module, static_cast<std::uint8_t>(index - 121)};
  return {};
}

void ClearK6ModuleSlot(std::uint8_t slot) {
  if (!ValidK6Module(slot)) return;
  constexpr std::uint8_t kSlotUnused = 255;
  constexpr std::uint8_t kNoKind = ' ';
  constexpr int kChannelsPerModule = 32;
  SetModuleState(slot, kSlotUnused);
  SetModuleIdentity(slot, "");
  SetModuleKind(slot, kNoKind);
  const int first = kChannelsPerModule * (slot - 1) + 1;
  for (int c = first; c < first + kChannelsPerModule; ++c) SetChannelType(static_cast<std::uint16_t>(c), "");
}

}  // namespace orv
