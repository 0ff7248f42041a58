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

// ---- accessors in one shape: text or number of the item's k (ignored by single settings) ------

using TextGet = std::string (*)(std::uint8_t k);
using TextSet = void (*)(std::uint8_t k, std::string_view text);
using NumberGet = std::int64_t (*)(std::uint8_t k);
using NumberSet = void (*)(std::uint8_t k, std::int64_t value);

template <auto Get>
std::string OneText(std::uint8_t) { return Get(); }
template <auto Set>
void OneTextSet(std::uint8_t, std::string_view text) { Set(text); }
template <auto Get>
std::string KText(std::uint8_t k) { return Get(k); }
template <auto Set>
void KTextSet(std::uint8_t k, std::string_view text) { Set(k, text); }

template <auto Get>
std::int64_t OneNumber(std::uint8_t) { return Get(); }
template <auto Get>
std::int64_t KNumber(std::uint8_t k) { return Get(k); }
// The value reaches the setter in the setting's own width; the rows' limits keep it in range.
template <class T>
void Store(void (*set)(T), std::uint8_t, std::int64_t v) { set(static_cast<T>(v)); }
template <class T>
void Store(void (*set)(std::uint8_t, T), std::uint8_t k, std::int64_t v) { set(k, static_cast<T>(v)); }
template <auto Set>
void NumberSetOf(std::uint8_t k, std::int64_t v) { Store(Set, k, v); }

#define ORV_TEXT(Acc) &OneText<&Get##Acc>, &OneTextSet<&Set##Acc>, nullptr, nullptr
#define ORV_KTEXT(Acc) &KText<&Get##Acc>, &KTextSet<&Set##Acc>, nullptr, nullptr
#define ORV_NUMBER(Acc) nullptr, nullptr, &OneNumber<&Get##Acc>, &NumberSetOf<&Set##Acc>
#define ORV_KNUMBER(Acc) nullptr, nullptr, &KNumber<&Get##Acc>, &NumberSetOf<&Set##Acc>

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
  TextGet getText;
  TextSet setText;
  NumberGet getNumber;
  NumberSet setNumber;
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
    {88, 1, 1, kEdit, 4, true, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(ReportInterval)},
    {89, 1, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(ReportFile)},
    {90, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(ReportEmailEnabled)},
    {92, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(ReportSender)},
    {93, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(ReportSmtpHost)},
    {94, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(ReportSmtpUser)},
    {95, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::Password, ORV_TEXT(ReportSmtpPassword)},
    {96, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(ReportSmtpAuth)},
    {97, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(ReportRecipient)},
    {98, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(ReportSubject)},
    // Alarmy
    {100, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmShowMessage)},
    {101, 1, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(AlarmLogFile)},
    {102, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmEmailEnabled)},
    {104, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(AlarmSender)},
    {105, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(AlarmSmtpHost)},
    {106, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(AlarmSmtpUser)},
    {107, 1, 1, kEdit, 63, false, kNoLimit, false, Choices::None, ItemRule::Password, ORV_TEXT(AlarmSmtpPassword)},
    {108, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmSmtpAuth)},
    {109, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(AlarmRecipient)},
    {110, 1, 1, kEdit, 127, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(AlarmSubject)},
    {111, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnDiskFull)},
    {112, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnK6Link)},
    {113, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnK5Link)},
    {114, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnP7Link)},
    {115, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnW8Error)},
    {116, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnPriSync)},
    {117, 1, 1, kCheck, 0, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnBriSync)},
    {118, 1, 1, kEdit, 5, false, kWord, false, Choices::None, ItemRule::None, ORV_NUMBER(AlarmNoRecordingMinutes)},
    {119, 1, 1, kCheck, 0, false, kNoLimit, true, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnTapiLink)},
    {120, 1, 1, kCheck, 0, false, kNoLimit, true, Choices::None, ItemRule::None, ORV_NUMBER(AlarmOnDatabaseLink)},
    // TAPI/CTI
    {139, 1, 1, kList, 0, false, kNoLimit, false, Choices::Drivers, ItemRule::CtiDriver, ORV_TEXT(CtiDriver)},
    {140, 1, 1, kList, 0, false, kNoLimit, false, Choices::ComPorts, ItemRule::None, ORV_NUMBER(CtiComPort)},
    {141, 1, 1, kEdit, 8, true, kNoLimit, false, Choices::None, ItemRule::None, ORV_NUMBER(CtiComSpeed)},
    {142, 1, 1, kList, 0, false, kNoLimit, false, Choices::Parity, ItemRule::None, ORV_NUMBER(CtiComParity)},
    {143, 1, 1, kList, 0, false, kNoLimit, false, Choices::DataBits, ItemRule::None, ORV_NUMBER(CtiComDataBits)},
    {144, 1, 1, kList, 0, false, kNoLimit, false, Choices::StopBits, ItemRule::None, ORV_NUMBER(CtiComStopBits)},
    {145, 1, 1, kEdit, 64, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(CtiTcpHost)},
    {146, 1, 1, kEdit, 5, false, kWord, false, Choices::None, ItemRule::None, ORV_NUMBER(CtiTcpPort)},
    {147, 1, 1, kCheckList, 0, false, kNoLimit, false, Choices::SmdrKinds, ItemRule::SmdrKinds, ORV_NUMBER(CtiOptions1)},
    {148, 1, 1, kList, 0, false, kNoLimit, false, Choices::DriverOptions, ItemRule::None, ORV_NUMBER(CtiOptions2)},
    {149, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::Extensions, ORV_TEXT(CtiExtensionsDef)},
    {150, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::Trunks, ORV_TEXT(CtiTrunksDef)},
    {151, 1, 1, kList, 0, false, kNoLimit, false, Choices::DatabaseLink, ItemRule::None, ORV_NUMBER(CtiDatabaseLink)},
    // Filtrowanie nagrań
    {153, 1, 1, kList, 0, false, kNoLimit, false, Choices::Filter1Modes, ItemRule::None, ORV_NUMBER(RecFilter1Mode)},
    {154, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::Mask, ORV_KTEXT(RecFilter1Mask)},
    {162, 1, 1, kList, 0, false, kNoLimit, false, Choices::Filter2Modes, ItemRule::None, ORV_NUMBER(RecFilter2Mode)},
    {163, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::MaskOrFormula, ORV_KTEXT(RecFilter2Mask)},
    // Baza MySQL
    {172, 1, 1, kEdit, 32, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(SqlHost)},
    {173, 1, 1, kEdit, 5, true, kWord, false, Choices::None, ItemRule::None, ORV_NUMBER(SqlPort)},
    {174, 1, 1, kEdit, 32, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(SqlUser)},
    {175, 1, 1, kEdit, 32, false, kNoLimit, false, Choices::None, ItemRule::Password, ORV_TEXT(SqlPassword)},
    // Isdn i VoIP
    {181, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::Folder, ORV_TEXT(DChannelTraceDir)},
    {182, 1, 1, kEdit, 2, true, kMostDigits, false, Choices::None, ItemRule::None, ORV_NUMBER(CallingNumberDigits)},
    {183, 1, 1, kEdit, 16, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(DefaultCallingNumber)},
    {184, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::NumberRule, ORV_KTEXT(OutgoingNumberRule)},
    {192, 1, 1, kEdit, 2, true, kMostDigits, false, Choices::None, ItemRule::None, ORV_NUMBER(DdiDigits)},
    {193, 1, 1, kEdit, 16, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(DefaultDdiNumber)},
    {194, 8, 1, kEdit, 255, false, kNoLimit, false, Choices::None, ItemRule::NumberRule, ORV_KTEXT(IncomingNumberRule)},
    // VoIP
    {206, 8, 3, kList, 0, false, kNoLimit, false, Choices::VoipLcdModes, ItemRule::None, ORV_KNUMBER(VoipModuleLcdMode)},
    {207, 8, 3, kList, 0, false, kNoLimit, false, Choices::VoipLanModes, ItemRule::None, ORV_KNUMBER(VoipModuleLanRx)},
    {208, 8, 3, kList, 0, false, kNoLimit, false, Choices::VoipLanModes, ItemRule::None, ORV_KNUMBER(VoipModuleLanTx)},
    {230, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(VoipSipLog)},
    {231, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(VoipRtpLog)},
    {232, 1, 1, kEdit, 128, false, kNoLimit, false, Choices::None, ItemRule::None, ORV_TEXT(VoipLanLog)},
};

#undef ORV_TEXT
#undef ORV_KTEXT
#undef ORV_NUMBER
#undef ORV_KNUMBER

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
      const QString text = row->getText != nullptr ? Qs(row->getText(k)) : QString::number(row->getNumber(k));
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
        const QString stored = Qs(row->getText(k));
        const int found = stored.isEmpty() ? -1 : static_cast<int>(items.indexOf(stored, 1));
        selected = found > 0 ? found : 0;
      } else {
        items = ChoiceTexts(row->choices);
        selected = static_cast<int>(row->getNumber(k));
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
      const std::int64_t v = row->getNumber(k);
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
                           static_cast<std::uint32_t>(row->getNumber(k)), static_cast<int>(items.size()), items,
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
      if (row->setText != nullptr) {
        const std::string text = row->rule == ItemRule::Folder ? NormalizeFolderSetting(value.text) : value.text;
        row->setText(k, text);
        if (row->rule == ItemRule::NumberRule) CheckNumberRuleSyntax(row->getText(k));
      } else {
        const std::int64_t number = StrToInt64Val(value.text);
        if (row->maxValue != kNoLimit && !InRangeOrBox(number, 0, row->maxValue)) break;
        row->setNumber(k, number);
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
        row->setNumber(k, value.index);
      }
      break;
    case InplaceKind::CheckBox: row->setNumber(k, value.checked ? 1 : 0); break;
    case InplaceKind::CheckList: {
      const std::uint32_t kinds = value.bits & ((1u << kCtiOptions1BitTexts.size()) - 1);
      row->setNumber(k, kinds);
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
