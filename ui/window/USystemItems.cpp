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

// A row of one index.
constexpr SystemEditorRow Switch(std::uint8_t i, const record::Field& f, bool checkedIsOne = true) {
  return {i, i, 1, E::CheckBox, V::Switch, 0, 1, C::None, checkedIsOne, &f};
}
constexpr SystemEditorRow Priority(std::uint8_t i, std::int32_t max, const record::Field& f) {
  return {i, i, 1, E::TrackBar, V::Inverted, 0, max, C::None, false, &f};
}
constexpr SystemEditorRow Folder(std::uint8_t i, const record::Field& f) {
  return {i, i, 1, E::Edit, V::Folder, 255, -1, C::None, false, &f};
}
constexpr SystemEditorRow Choice(std::uint8_t i, SystemChoices choices, const record::Field& f) {
  return {i, i, 1, E::ComboBox, V::Choice, 0, -1, choices, false, &f};
}
constexpr SystemEditorRow Number(std::uint8_t i, std::uint8_t length, std::int32_t max, const record::Field& f) {
  return {i, i, 1, E::Edit, V::Number, length, max, C::None, false, &f};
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
    Switch(1, kAutostart),
    Switch(2, kK6Enabled),
    Switch(3, kK5Enabled),
    Switch(4, kP7Enabled),
    Switch(5, kW8Enabled),
    Priority(6, 3, kK6ThreadPriority),
    Priority(7, 3, kK5P7ThreadPriority),
    Priority(8, 3, kW8ThreadPriority),
    Priority(9, 1, kProcessPriority),
    Priority(10, 3, kMainThreadPriority),
    Folder(12, kRecBufferDir),
    Folder(13, kPlaybackDir),
    Folder(14, kRecMainDir),
    Folder(15, kRecSpare1Dir),
    Folder(16, kRecSpare2Dir),
    Folder(17, kExportDir),
    Folder(18, kPromptsDir),
    Folder(19, kProgramsDir),
    Folder(20, kShareDir),
    Folder(21, kInfoDir),
    Folder(22, kArchiveDir),
    Switch(24, kDeleteExpiredCalls),
    Switch(25, kDeleteExpiredRecordings),
    Switch(26, kJoinedCallsEnabled),
    Number(27, 2, kBillingDelayMax, kBillingDelayTime),
    Choice(28, C::ExportModes, kAutoExportMode),
    Switch(29, kAutoDeleteRegistrations),
    Choice(30, C::DeleteAges, kDeleteRegistrationsAge),
    Number(31, 3, kBufferFullMax, kDeleteWhenBufferFull),
    Switch(32, kAutoArchive),
    Switch(33, kCallerIdFromDatabase),
    {kFirstCardPort, 50, 1, E::CheckBox, V::Switch, 0, 1, C::None, false, &kMultiCardPortEnabled},
    {kFirstProfile, 80, kInstanceItems, E::ComboBox, V::Choice, 0, -1, C::RecorderProfiles, false, &kRecorderProfile},
    {kFirstLocation, 83, kInstanceItems, E::Edit, V::Text, kLocationLength, -1, C::None, false, &kRecorderLocation},
    Switch(203, kRemoteAssistAllowed, false),
    Choice(204, C::StartupLevels, kStartupLevel),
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
    v.text = record::GetText(*row.field, {arg});
    return v;
  }
  const std::int64_t n = record::GetNumber(*row.field, {arg});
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
    case V::Switch: (void)record::SetNumber(*row->field, {arg}, value.checked ? 1 : 0); break;
    case V::Inverted:
      if (value.position < 0 || value.position > row->maxValue) return out;
      (void)record::SetNumber(*row->field, {arg}, row->maxValue - value.position);
      break;
    case V::Choice:
      if (value.index < 0) return out;
      (void)record::SetNumber(*row->field, {arg}, value.index);
      break;
    case V::Number: {
      const std::int64_t n = StrToInt64Val(value.text);
      if (n < 0 || n > row->maxValue) {
        out.outOfRange = true;
        out.rangeMax = row->maxValue;
        return out;
      }
      (void)record::SetNumber(*row->field, {arg}, n);
      break;
    }
    case V::Text: (void)record::SetText(*row->field, {arg}, value.text); break;
    case V::Folder: (void)record::SetText(*row->field, {arg}, NormalizeFolderSetting(value.text)); break;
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
