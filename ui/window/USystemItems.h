#pragma once
// The system tree's items of the groups "Usługi", "Katalogi", "Opcje rejestracji",
// "Zaawansowane", "Bilingi", "Sieć", "Podłączony sprzęt" and "Asysta", apart from the window:
// which in-place editor an item opens with which limits and choices, the value it starts with,
// how a committed value is stored, and which items open a dialog instead. Items are addressed by
// their absolute index in the tree (0-232); the editors carry the key "Ust" and that index.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window/UChannelCommit.h"

namespace orv {

// How an item's value reaches its setting.
enum class SystemValueKind : std::uint8_t {
  Switch,    // check box: 1 checked, 0 not
  Inverted,  // track bar: the setting is the maximum minus the position (0 = the highest priority)
  Choice,    // drop-down list: the selected index
  Number,    // digits edit box: the decimal value, limited to maxValue
  Text,      // edit box: the text as typed
  Folder,    // edit box: the text through NormalizeFolderSetting
};

// Where a drop-down list takes its items from.
enum class SystemChoices : std::uint8_t { None, ExportModes, DeleteAges, StartupLevels, RecorderProfiles };

struct SystemEditorRow {
  std::uint8_t first;  // the indexes first, first + step, ... last share the row
  std::uint8_t last;
  std::uint8_t step;
  InplaceKind editor;
  SystemValueKind value;
  std::uint8_t maxLength;  // Edit: characters
  std::int32_t maxValue;   // Number: the largest value stored; TrackBar: the maximum
  SystemChoices choices;
  bool checkedIsOne;  // CheckBox: starts checked only for the stored value 1 (as the tree shows it)
  const record::Field* field;  // the setting edited, at the row's argument
};

// The editable items of these groups, and the row of one index (nullptr: none of these rows).
std::span<const SystemEditorRow> SystemEditorRows();
const SystemEditorRow* SystemEditorAt(int index);
// The argument the row's accessors take for an index: the multichannel card port 0-15 for
// 35-50, the recorder instance 1-8 for the "Bilingi" items, 0 for the rest.
std::uint8_t SystemEditorArg(const SystemEditorRow& row, int index);
std::vector<std::string> SystemChoiceTexts(SystemChoices choices);

// The value an item's editor opens with (kind, name "Ust" and tag = index filled).
TInplaceValue SystemEditorStart(const SystemEditorRow& row, int index);

// Stores a committed editor of these groups (its tag the item's index). A number above its row's
// limit is refused (outOfRange, nothing stored); a tag or kind no row has stores nothing.
TCommitOutcome CommitSystemValue(const TInplaceValue& value);

// The folder rule of the folder items: empty stays empty; a '/' is appended when missing; a
// folder that does not exist becomes the data folder.
std::string NormalizeFolderSetting(std::string_view text);

// The dialogs of these groups.
enum class SystemDialog : std::uint8_t {
  None,
  K5Setup,        // "Rejestrator n : >": the K5 setup of instance n
  BillingConfig,  // "Rozliczanie n : >": the billing configuration of profile n
  NetServer,      // "Serwer : >": TInter
  Accounts,       // "Konta  : >": TKDostep
  K6Module,       // "Moduł nagrywania n : ": TK6SetUp of module slot n
};
struct SystemDialogItem {
  SystemDialog dialog = SystemDialog::None;
  std::uint8_t number = 0;  // instance, profile or module slot 1-8
};
SystemDialogItem SystemDialogAt(int index);

// What the window does when a module's registration dialog ends with "unregistered": the slot's
// state 255, no identity, kind blank, and no type on its 32 channels. Slots outside 1-8: nothing.
void ClearK6ModuleSlot(std::uint8_t slot);

}  // namespace orv
