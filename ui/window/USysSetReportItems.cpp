// The system tree's items of the periodic report and the alarms, the TAPI/CTI link, the database,
// the VoIP modules, the recording filters and the number conversion rules: what a double click on
// one of them opens (an example box first for the definitions, masks and rules; the formula
// tester instead of an editor while stage 2 filters by formula) and how its editor is stored.
//
// The items are one table of rows; a row covers a run of items that differ only in the mask,
// rule or module number k they stand for (k = 1 + (index - first) / step).
#include <QAbstractItemView>
#include <QDir>
#include <filesystem>
#include <memory>
#include <system_error>

#include "billing/UFilterRules.h"
#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/UTypy.h"
#include "cti/UCtiOperations.h"
#include "ui/common/MessageService.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/dialogs/UFiltrSet.h"
#include "ui/window/USystemItems.h"
#include "ui/window/USystemSet.h"
#include "ui/window/USystemTree.h"

namespace orv {
namespace {

// ---- what an item does beyond its editor ---------------------------------------------------------

enum class ItemRule : std::uint8_t {
  None,
  Password,      // the edit box masks every character, the stored password's included
  CtiDriver,     // the driver list: "( brak )" and the ".cti" plug-ins of the data folder
  SmdrKinds,     // any kind checked switches the K5 service on
  Extensions,    // example box 1 first
  Trunks,        // example box 2 first
  Mask,          // the mask example box first
  MaskOrFormula, // stage 2: the formula tester while the stage filters by formula
  NumberRule,    // the rule example box first, the syntax check after storing
  Folder,        // the folder rule
};

enum class Choices : std::uint8_t {
  None, ComPorts, Parity, DataBits, StopBits, SmdrKinds, DriverOptions, DatabaseLink, Filter1Modes,
  Filter2Modes, VoipLcdModes, VoipLanModes, Drivers,
};

struct ItemRow {
  std::int16_t first;    // the first item's index
  std::uint8_t count;    // items of the row
  std::uint8_t step;     // indexes from one to the next
  InplaceKind editor;
  std::uint8_t maxLength;  // Edit: characters
  bool digits;             // Edit: only '0'-'9' and Backspace
  std::int32_t maxValue;   // Edit of a number: the largest stored (0 the smallest); -1 no limit
  bool checkedIsOne;       // CheckBox: starts checked for the stored value 1 only, as the tree shows it
  Choices choices;
  ItemRule rule;
  const record::Field* field;  // the setting, at the item's k (ignored by single settings)
};

constexpr int kNoLimit = -1;
constexpr int kWord = 65535;  // the 16-bit settings
constexpr int kMostDigits = 16;
constexpr int kFormulaMode = 10;  // stage 2's "Formuła filtrowania"
constexpr int kMaxDrivers = 255;
constexpr std::size_t kDriverNameBytes = 64;

constexpr InplaceKind kEdit = InplaceKind::Edit;
constexpr InplaceKind kCheck = InplaceKind::CheckBox;
constexpr InplaceKind kList = InplaceKind::ComboBox;
constexpr InplaceKind kCheckList = InplaceKind::CheckList;

constexpr ItemRow kItems[] = {
    // Monitoring
    {88, 1, 1, kEdit, 4, true, kNoLimit, false, Choices::None, ItemRule::None, &kReportInterval},
    {89, 1, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportFile},
    {90, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportEmailEnabled},
    {92, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportSender},
    {93, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportSmtpHost},
    {94, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportSmtpUser},
    {95, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::Password, &kReportSmtpPassword},
    {96, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportSmtpAuth},
    {97, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportRecipient},
    {98, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, &kReportSubject},
    // Alarmy
    {100, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmShowMessage},
    {101, 1, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmLogFile},
    {102, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmEmailEnabled},
    {104, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmSender},
    {105, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmSmtpHost},
    {106, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmSmtpUser},
    {107, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::Password, &kAlarmSmtpPassword},
    {108, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmSmtpAuth},
    {109, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmRecipient},
    {110, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmSubject},
    {111, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmOnDiskFull},
    {112, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmOnK6Link},
    {113, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmOnK5Link},
    {114, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmOnP7Link},
    {115, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmOnW8Error},
    {116, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmOnPriSync},
    {117, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, &kAlarmOnBriSync},
    {118, 1, 1, kEdit, 5, false, kWord, false, Choices::None, ItemRule::None, &kAlarmNoRecordingMinutes},
    {119, 1, 1, kCheck, 0, false, kNoLimit, true, Choices::None, ItemRule::None, &kAlarmOnTapiLink},
    {120, 1, 1, kCheck, 0, false, kNoLimit, true, Choices::None, ItemRule::None, &kAlarmOnDatabaseLink},
    // TAPI/CTI
    {139, 1, 1, kList, 0, false, kNoLimit, false, Choices::Drivers, ItemRule::CtiDriver, &kCtiDriver},
    {140, 1, 1, kList, 0, false, kNoLimit, false, Choices::ComPorts, ItemRule::None, &kCtiComPort},
    {141, 1, 1, kEdit, 8, true, kNoLimit, false, Choices::None, ItemRule::None, &kCtiComSpeed},
    {142, 1, 1, kList, 0, false, kNoLimit, false, Choices::Parity, ItemRule::None, &kCtiComParity},
    {143, 1, 1, kList, 0, false, kNoLimit, false, Choices::DataBits, ItemRule::None, &kCtiComDataBits},
    {144, 1, 1, kList, 0, false, kNoLimit, false, Choices::StopBits, ItemRule::None, &kCtiComStopBits},
    {145, 1, 1, kEdit, 64, false, kNoLimit, false, Choices::None, ItemRule::None, &kCtiTcpHost},
    {146, 1, 1, kEdit, 5, false, kWord, false, Choices::None, ItemRule::None, &kCtiTcpPort},
    {147, 1, 1, kCheckList, 0, false, kNoLimit, false, Choices::SmdrKinds, ItemRule::SmdrKinds, &kCtiOptions1},
    {148, 1, 1, kList, 0, false, kNoLimit, false, Choices::DriverOptions, ItemRule::None, &kCtiOptions2},
    {149, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::Extensions, &kCtiExtensionsDef},
    {150, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::Trunks, &kCtiTrunksDef},
    {151, 1, 1, kList, 0, false, kNoLimit, false, Choices::DatabaseLink, ItemRule::None, &kCtiDatabaseLink},
    // Filtrowanie nagrań
    {153, 1, 1, kList, 0, false, kNoLimit, false, Choices::Filter1Modes, ItemRule::None, &kRecFilter1Mode},
    {154, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::Mask, &kRecFilter1Mask},
    {162, 1, 1, kList, 0, false, kNoLimit, false, Choices::Filter2Modes, ItemRule::None, &kRecFilter2Mode},
    {163, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::MaskOrFormula, &kRecFilter2Mask},
    // Baza MySQL
    {172, 1, 1, kEdit, 32, false, kNoLimit, false, Choices::None, ItemRule::None, &kSqlHost},
    {173, 1, 1, kEdit, 5, true, kWord, false, Choices::None, ItemRule::None, &kSqlPort},
    {174, 1, 1, kEdit, 32, false, kNoLimit, false, Choices::None, ItemRule::None, &kSqlUser},
    {175, 1, 1, kEdit, 32, false, kNoLimit, false, Choices::None, ItemRule::Password, &kSqlPassword},
    // Isdn i VoIP
    {181, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::Folder, &kDChannelTraceDir},
    {182, 1, 1, kEdit, 2, true, kMostDigits, false, Choices::None, ItemRule::None, &kCallingNumberDigits},
    {183, 1, 1, kEdit, 16, false, kNoLimit, false, Choices::None, ItemRule::None, &kDefaultCallingNumber},
    {184, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::NumberRule, &kOutgoingNumberRule},
    {192, 1, 1, kEdit, 2, true, kMostDigits, false, Choices::None, ItemRule::None, &kDdiDigits},
    {193, 1, 1, kEdit, 16, false, kNoLimit, false, Choices::None, ItemRule::None, &kDefaultDdiNumber},
    {194, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::NumberRule, &kIncomingNumberRule},
    // VoIP
    {206, 8, 3, kList, 0, false, kNoLimit, false, Choices::VoipLcdModes, ItemRule::None, &kVoipModuleLcdMode},
    {207, 8, 3, kList, 0, false, kNoLimit, false, Choices::VoipLanModes, ItemRule::None, &kVoipModuleLanRx},
    {208, 8, 3, kList, 0, false, kNoLimit, false, Choices::VoipLanModes, ItemRule::None, &kVoipModuleLanTx},
    {230, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::None, &kVoipSipLog},
    {231, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::None, &kVoipRtpLog},
    {232, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::None, &kVoipLanLog},
};

// The database items that only show ("Linux", pipes, SSL, compression).
constexpr int kFirstDisplayOnly = 176;
constexpr int kLastDisplayOnly = 179;

const ItemRow* RowOf(int index) {
  for (const ItemRow& r : kItems) {
    const int offset = index - r.first;
    if (offset >= 0 && offset < r.count * r.step && offset % r.step == 0) return &r;
  }
  return nullptr;
}

std::uint8_t KOf(const ItemRow& r, int index) {
  return static_cast<std::uint8_t>(r.count == 1 ? 0 : 1 + (index - r.first) / r.step);
}

// ---- texts -----------------------------------------------------------------------------------

constexpr char kInfoCaption[] = "Informacja";
constexpr char kErrorCaption[] = "Błąd";
constexpr char kNoDriver[] = "( brak )";
constexpr char kSyntaxError[] = "Błąd składni, proszę poprawić.";

constexpr char kExtensionsExample[] =
    "Przykładowy wpis definicji :\r\n"
    "* - dowolna numeracja ( tak jak z TAPI/CTI )\r\n"
    "1??,2? - numery od 100 do 199 i od 20 do 29\r\n"
    "11?,15?,3?? - numery od 110 do 119 i od 150 do 159 i od 300 do 399";
constexpr char kTrunksExample[] =
    "Przykładowy wpis definicji :\r\n"
    "* - dowolna numeracja ( tak jak z TAPI/CTI )\r\n"
    "01,02,03,04 - linie 01 i 02 i 03 i 04\r\n"
    "0?,10,11,12 - linie od 00 do 09 i 10 i 11 i 12";
constexpr char kMaskExample[] =
    "Przykładowy wpis maski :\r\n"
    "100,108 - numery 100 i 108\r\n"
    "[200..259] - zakres numerów od 200 do 259\r\n"
    "100,108,[200..259] - numery 100 i 108 oraz zakres od 200 do 259";
constexpr char kRuleExample[] =
    "Przykładowy wpis przelicznika numeracji :\r\n"
    "221234567>101,221234568>102 - numer 221234567 zamieniany na 101, a numer 221234568 na 102\r\n"
    "8-->2++,99->33+ - numery od 800 do 899 zamieniane na od 200 do 299, a od 990 do 999 na od 330 do 339\r\n"
    "1>600,2>601,3>602 - cyfra 1 zamieniana na numer 600, cyfra 2 na 601, a cyfra 3 na 602";

constexpr std::array<std::string_view, 9> kComPortTexts = {"Wyłączony", "COM1", "COM2", "COM3", "COM4",
                                                           "COM5",      "COM6", "COM7", "COM8"};

QStringList ToQt(NameTable table) {
  QStringList list;
  for (std::string_view s : table) list.push_back(QString::fromUtf8(s.data(), static_cast<int>(s.size())));
  return list;
}

QStringList ChoiceTexts(Choices choices) {
  switch (choices) {
    case Choices::ComPorts: return ToQt(kComPortTexts);
    case Choices::Parity: return ToQt(kCtiComParityTexts);
    case Choices::DataBits: return ToQt(kCtiComDataBitsTexts);
    case Choices::StopBits: return ToQt(kCtiComStopBitsTexts);
    case Choices::SmdrKinds: return ToQt(kCtiOptions1BitTexts);
    case Choices::DriverOptions: return ToQt(kCtiOptions2Texts);
    case Choices::DatabaseLink: return ToQt(kCtiDatabaseLinkTexts);
    case Choices::Filter1Modes: return ToQt(NameTable(kRecFilterModeTexts).first(kFormulaMode));
    case Choices::Filter2Modes: return ToQt(kRecFilterModeTexts);
    case Choices::VoipLcdModes: return ToQt(kVoipModuleLcdModeTexts);
    case Choices::VoipLanModes: return ToQt(kVoipModuleLanModeTexts);
    case Choices::Drivers:
    case Choices::None: break;
  }
  return {};
}

// "( brak )" and the driver plug-ins of the data folder. A name too long for the setting is left
// out: cut to fit, it would name a driver that does not exist.
QStringList DriverChoices() {
  std::vector<std::string> names;
  ListCtiPlugins(names);
  QStringList list{QString::fromUtf8(kNoDriver)};
  for (const std::string& n : names) {
    if (list.size() > kMaxDrivers) break;
    if (ToAnsi(n).size() <= kDriverNameBytes) list.push_back(Qs(n));
  }
  return list;
}

void ShowExample(const char* text) {
  (void)ShowTimedBox(QString::fromUtf8(text), QString::fromUtf8(kInfoCaption), kMbIconInformation, 30000, kIdOk);
}

// Runs the stored rule text over an empty number only to read the syntax flag.
void CheckNumberRuleSyntax(const std::string& rule) {
  std::string number;
  bool error = false;
  (void)TranslateNumber(rule, number, error);
  if (error)
    (void)ShowTimedBox(QString::fromUtf8(kSyntaxError), QString::fromUtf8(kErrorCaption), kMbIconError, 30000, kIdOk);
}

// The one formula tester, created when none exists (the application owns it).
TFiltrSet* g_formulaTester = nullptr;

}  // namespace

// ---- double click ----------------------------------------------------------------------------

bool TSysSet::OpenReportCtiFilterItem(int index) {
  if (index >= kFirstDisplayOnly && index <= kLastDisplayOnly) return true;
  const ItemRow* row = RowOf(index);
  if (row == nullptr) return false;
  const std::uint8_t k = KOf(*row, index);

  switch (row->rule) {
    case ItemRule::MaskOrFormula:
      if (GetRecFilter2Mode() == kFormulaMode) {
        // The formula is stored from the tester; no in-place editor opens.
        if (g_formulaTester != nullptr) return true;
        std::unique_ptr<TFiltrSet> tester(g_formulaTester = new TFiltrSet(nullptr));
        const int result = Nested([&] { return tester->FormulaEdit(Qs(GetRecFilter2Mask(k))); });
        if (result == 1) {
          SetRecFilter2Mask(k, Ss(tester->Formula));
          SettingsChanged();
        }
        g_formulaTester = nullptr;
        tester.reset();
        RefreshSystemTree();
        return true;
      }
      ShowExample(kMaskExample);
      break;
    case ItemRule::Mask: ShowExample(kMaskExample); break;
    case ItemRule::Extensions: ShowExample(kExtensionsExample); break;
    case ItemRule::Trunks: ShowExample(kTrunksExample); break;
    case ItemRule::NumberRule: ShowExample(kRuleExample); break;
    default: break;
  }

  // The editor covers the value: it starts where the item's label ends in the tree's font.
  const QModelIndex node = SystemTreeModel->IndexOf(index);
  const QString label = Qs(SystemTreeRows()[static_cast<std::size_t>(index)].label);
  const QFontMetrics metrics = TreeView2->fontMetrics();
  const QPoint at = EditorPlace(TreeView2, node, metrics.horizontalAdvance(label));
  const int viewWidth = TreeView2->viewport()->width();
  const int room = std::max(viewWidth - at.x(), 0);
  // A list wider than the room right of the label moves left over the label, rather than out of
  // sight, down to `least` wide; its left edge then.
  auto listPlace = [&](int wanted, int least, int& width) {
    width = std::min(wanted, std::max(room, std::min(least, viewWidth)));
    return std::max(0, std::min(at.x(), viewWidth - width));
  };
  const QString name = QStringLiteral("Ust");

  switch (row->editor) {
    case InplaceKind::Edit: {
      const int wanted = metrics.horizontalAdvance(QLatin1Char('0')) * (row->maxLength + 2) + 8;
      const int least = metrics.horizontalAdvance(QLatin1Char('0')) * 8 + 8;
      const int width = std::max(std::min(wanted, room), std::min(wanted, least));
      const QString text = row->field->IsText() ? Qs(record::GetText(*row->field, {k}))
                                                : QString::number(record::GetNumber(*row->field, {k}));
      ShowInplaceEdit(TreeView2, at.y(), at.x(), width, row->maxLength, index, text, name, row->digits,
                      row->maxValue, QString());
      if (row->rule == ItemRule::Password) {
        // Shown as mask characters, and never copied, cut or dragged out in the clear.
        Edit->setEchoMode(QLineEdit::Password);
        Edit->setDragEnabled(false);
      }
      break;
    }
    case InplaceKind::ComboBox: {
      QStringList items;
      int selected = 0;
      if (row->choices == Choices::Drivers) {
        items = DriverChoices();
        ctiDriverChoices_ = items;
        const QString stored = Qs(record::GetText(*row->field, {k}));
        const int found = stored.isEmpty() ? -1 : static_cast<int>(items.indexOf(stored, 1));
        // A driver no longer in the folder shows "( brak )" and stores it even left as it is.
        selected = found > 0 ? found : stored.isEmpty() ? 0 : -1;
      } else {
        items = ChoiceTexts(row->choices);
        selected = static_cast<int>(record::GetNumber(*row->field, {k}));
      }
      int textWidth = 0;
      for (const QString& s : items) textWidth = std::max(textWidth, metrics.horizontalAdvance(s));
      int width = 0;
      const int left = listPlace(textWidth + 40, 200, width);
      ShowInplaceComboBox(TreeView2, at.y(), left, width, index, selected, static_cast<int>(items.size()), items,
                          name, QString());
      // A long choice still shows whole in the open list.
      ComboBox->view()->setMinimumWidth(textWidth + 40);
      break;
    }
    case InplaceKind::CheckBox: {
      const std::int64_t v = record::GetNumber(*row->field, {k});
      ShowInplaceCheckBox(TreeView2, at.y(), at.x(), index, row->checkedIsOne ? v == 1 : v != 0, name, QString());
      break;
    }
    case InplaceKind::CheckList: {
      const QStringList items = ChoiceTexts(row->choices);
      int textWidth = 0;
      for (const QString& s : items) textWidth = std::max(textWidth, metrics.horizontalAdvance(s));
      int width = 0;
      // Room for the check marks beside the texts and for the scroll bar of the seven kinds.
      const int wanted = textWidth + 60;
      const int left = listPlace(wanted, wanted, width);
      ShowInplaceCheckList(TreeView2, at.y(), left, width, index,
                           static_cast<std::uint32_t>(record::GetNumber(*row->field, {k})), static_cast<int>(items.size()), items,
                           name, QString());
      CheckList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      break;
    }
    case InplaceKind::TrackBar:
    case InplaceKind::None: break;
  }
  return true;
}

// ---- commit ----------------------------------------------------------------------------------

bool TSysSet::CommitReportCtiFilterItem(const TInplaceValue& value) {
  const int index = value.tag;
  if (index >= kFirstDisplayOnly && index <= kLastDisplayOnly) return true;
  const ItemRow* row = RowOf(index);
  if (row == nullptr) return false;
  if (value.kind != row->editor) return true;  // no editor of this item: nothing to store
  const std::uint8_t k = KOf(*row, index);

  switch (row->editor) {
    case InplaceKind::Edit: {
      if (row->field->IsText()) {
        const std::string text = row->rule == ItemRule::Folder ? NormalizeFolderSetting(value.text) : value.text;
        (void)record::SetText(*row->field, {k}, text);
        if (row->rule == ItemRule::NumberRule) CheckNumberRuleSyntax(record::GetText(*row->field, {k}));
      } else {
        const std::int64_t number = StrToInt64Val(value.text);
        if (row->maxValue != kNoLimit && !InRangeOrBox(number, 0, row->maxValue)) break;
        (void)record::SetNumber(*row->field, {k}, number);
      }
      break;
    }
    case InplaceKind::ComboBox:
      if (row->rule == ItemRule::CtiDriver) {
        if (value.index > 0 && value.index < ctiDriverChoices_.size()) {
          const QString driver = ctiDriverChoices_[value.index];
          SetCtiDriver(Ss(driver));
          SetW8Enabled(1);
          TypT4->setText(Qs(GetCtiDriver()));
        } else {
          // "( brak )", the W8 service left as it is.
          SetCtiDriver("");
          TypT4->clear();
        }
        ctiDriverChoices_.clear();
      } else if (value.index >= 0) {
        (void)record::SetNumber(*row->field, {k}, value.index);
      }
      break;
    case InplaceKind::CheckBox: (void)record::SetNumber(*row->field, {k}, value.checked ? 1 : 0); break;
    case InplaceKind::CheckList: {
      const std::uint32_t kinds = value.bits & ((1u << kCtiOptions1BitTexts.size()) - 1);
      (void)record::SetNumber(*row->field, {k}, kinds);
      // Calls taken from the exchange through the driver need the K5 collector; clearing every
      // kind leaves the service as it is.
      if (row->rule == ItemRule::SmdrKinds && kinds != 0) SetK5Enabled(1);
      break;
    }
    case InplaceKind::TrackBar:
    case InplaceKind::None: break;
  }
  return true;
}

}  // namespace orv
