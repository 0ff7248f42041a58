// The ports page of the K5 setup dialog (page 2): every recorder port's device entry and PC-side
// record, the record buffer's options, the read options and the recorder options; copying one
// port's settings to a range of ports, and dragging one port onto another.
//
// Node tags: section a, port b, item c. Sections 0-6 and 9 belong to one port (b is its index);
// 7, 8 and 10 are the three top-level groups (b is 0). Item 0 is a group node.
#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/UConvert.h"
#include "core/UMessage.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "ui/common/PlText.h"
#include "ui/common/RangeBox.h"
#include "ui/k5setup/UK5Copy.h"
#include "ui/k5setup/UK5Inst.h"

namespace orv {
namespace {

// ---- Sections and sizes

constexpr std::uint8_t kSecPort = 0;
constexpr std::uint8_t kSecDetails = 1;
constexpr std::uint8_t kSecPrefixes = 2;
constexpr std::uint8_t kSecPrefix1 = 3;  // prefix k is section 2 + k
constexpr std::uint8_t kSecBuffer = 7;
constexpr std::uint8_t kSecRead = 8;
constexpr std::uint8_t kSecPortKind = 9;
constexpr std::uint8_t kSecRecorder = 10;
constexpr int kNodesPerPort = 66;
constexpr std::size_t kPortIdMax = 6;
constexpr std::uint32_t kTenthsPerHour = 36000;
constexpr std::int64_t kHoursMax = 99;  // the editor takes two characters
constexpr std::int64_t kCorrMin = -32768;
constexpr std::int64_t kCorrMax = 32767;
constexpr std::uint8_t kExtModules = 16;
constexpr std::uint8_t kModeBuffering = 1;

// ---- Value lists

const char* const kModes[] = {"Wyłączony", "Buforowanie", "Biegunowość", "Prąd"};
const char* const kRecFlags[] = {"Nie rejestrowane", "Rejestrowane"};
const char* const kPortKinds[] = {"Centralowy", "Poza centralą"};
const char* const kOwners[] = {"Właściciel 1", "Właściciel 2", "Właściciel 3", "Właściciel 4",
                               "Właściciel 5", "Właściciel 6", "Właściciel 7", "Właściciel 8"};
const char* const kPlans[] = {"Plan taryf A", "Plan taryf B", "Plan taryf C", "Plan taryf D",
                              "Plan taryf E", "Plan taryf F", "Plan taryf G", "Plan taryf H",
                              "Plan taryf I", "Plan taryf J", "Plan taryf K", "Plan taryf L",
                              "Plan taryf M", "Plan taryf N", "Plan taryf O", "Plan taryf P"};
const char* const kHandlings[] = {"Wyłączona", "Wycinanie prefiksu", "Pozostawienie prefiksu"};
const char* const kYesNo[] = {"Nie", "Tak"};

constexpr TK5List kModeList{kModes, 3};
constexpr TK5List kRecFlagList{kRecFlags, 1};
constexpr TK5List kPortKindList{kPortKinds, 1};
constexpr TK5List kOwnerList{kOwners, 7};
constexpr TK5List kPlanList{kPlans, 15};
constexpr TK5List kHandlingList{kHandlings, 2};
constexpr TK5List kYesNoList{kYesNo, 1};

// ---- The instance record

std::uint8_t Inst(TK5Page& p) { return p.Instance(); }

TKonfigPort PortRecord(TK5Page& p, std::uint8_t port) {
  TKonfigPort out{};
  (void)UpdateK5InstRec(Inst(p), [&](TK5InstRec& r) { std::memcpy(&out, &r.Konfig.Port[port], sizeof out); });
  return out;
}

// One write of a port record's fields, under the table lock.
template <class F>
void UpdatePort(TK5Page& p, std::uint8_t port, F&& f) {
  (void)UpdateK5InstRec(Inst(p), [&](TK5InstRec& r) { f(r.Konfig.Port[port]); });
}

std::uint8_t Korekta(TK5Page& p) {
  std::uint8_t k = 0;
  (void)UpdateK5InstRec(Inst(p), [&](TK5InstRec& r) { k = r.Konfig.Centrala.Korekta; });
  return k;
}

const TPortPrefixRule& Prefix(const TKonfigPort& r, std::uint8_t section) {
  return r.PortPrefixRule[section - kSecPrefix1];
}

// Prefix k's section from a tag's section byte; the rows of sections 3-6 share one table with
// the section of prefix 1.
std::uint8_t PrefixOf(std::uint8_t section) { return static_cast<std::uint8_t>(section - kSecPrefix1); }

QString Short(std::string_view ansiRaw) { return Qs(FromAnsi(ansiRaw)); }

// The 8-bit text of an editor, cut to the field.
std::string Cut(const QString& text, std::size_t max) {
  std::string ansi = ToAnsi(Ss(text));
  if (ansi.size() > max) ansi.resize(max);
  return ansi;
}

// A correction typed into the editor: the value parsed so far, refused (range box, old value
// kept) outside the 16 bits.
std::optional<std::int16_t> Correction(const QString& text) {
  const std::int64_t v = StrToInt64Val(Ss(text));
  if (!InRangeOrBox(v, kCorrMin, kCorrMax)) return std::nullopt;
  return static_cast<std::int16_t>(v);
}

QString FlagText(std::uint8_t v) { return K5ListText(kRecFlagList, v != 0 ? 1 : 0); }

// ---- The capacity and the alarm threshold

bool Capacity(TK5Page& p, std::int64_t& c) {
  return K5CapacityFromText(p.Dialog().Par[0]->text(), c);
}

// The alarm level as a percentage of the capacity; nullopt when the capacity cannot be read.
std::optional<long long> AlarmPercent(TK5Page& p) {
  std::int64_t c = 0;
  if (!Capacity(p, c)) return std::nullopt;
  if (c == 0) c = 1;
  return static_cast<long long>(std::nearbyint(static_cast<double>(K5GetBufferAlarmLevel(Inst(p))) *
                                               100.0 / static_cast<double>(c)));
}

// ---- Value texts, editor values and stores of the rows

// Port entry flags through their accessors.
using FlagGet = std::uint8_t (*)(std::uint8_t, std::uint8_t);
using FlagSet = bool (*)(std::uint8_t, std::uint8_t, std::uint8_t);

template <FlagGet G>
QString PortFlagText(TK5Page& p, std::uint8_t b) { return FlagText(G(Inst(p), b)); }
template <FlagGet G>
int PortFlagValue(TK5Page& p, std::uint8_t b) { return G(Inst(p), b); }
template <FlagSet S>
void PortFlagStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  (void)S(Inst(p), b, v.checked ? 1 : 0);
}

// Options of the image through their accessors.
using OptGet = std::uint8_t (*)(std::uint8_t);
using OptSet = bool (*)(std::uint8_t, std::uint8_t);

template <OptGet G>
QString OptFlagText(TK5Page& p, std::uint8_t) { return FlagText(G(Inst(p))); }
template <OptGet G>
QString OptYesNoText(TK5Page& p, std::uint8_t) { return K5ListText(kYesNoList, G(Inst(p)) != 0); }
template <OptGet G>
int OptValue(TK5Page& p, std::uint8_t) { return G(Inst(p)); }
template <OptSet S>
void OptStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) { (void)S(Inst(p), v.checked ? 1 : 0); }

QString PortIdText(TK5Page& p, std::uint8_t b) { return Qs(K5GetPortId(Inst(p), b)); }
void PortIdStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  (void)K5SetPortId(Inst(p), b, FromAnsi(Cut(v.text, kPortIdMax)));
}

QString ModeText(TK5Page& p, std::uint8_t b) { return K5ListText(kModeList, K5GetPortMode(Inst(p), b)); }
int ModeValue(TK5Page& p, std::uint8_t b) { return K5GetPortMode(Inst(p), b); }

// Whether an extension module serves the port (the first module that does ends the search).
bool ModuleCovers(std::uint8_t inst, std::uint8_t port) {
  for (std::uint8_t m = 0; m < kExtModules; ++m) {
    const std::uint8_t from = K5GetExtModuleMapFrom(inst, m);
    const std::uint8_t count = K5GetExtModulePorts(inst, m);
    if (from == 255 || count < 1 || count > 8) continue;
    if (port >= from && port <= from + count - 1) return true;
  }
  return false;
}

void ModeStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  if (v.index < 0 || v.index > kModeList.high) return;
  if (v.index > kModeBuffering && !ModuleCovers(Inst(p), b)) {
    (void)p.Dialog().Box(
        QStringLiteral("Nie można ustawić takiego trybu pracy portu ponieważ nie zostało "
                       "zainstalowane odpowiednie rozszerzenie rejestratora lub port nie jest w "
                       "zakresie obsługi modułu rozszerzającego."),
        "Informacja", kMbIconInformation);
    return;
  }
  (void)K5SetPortMode(Inst(p), b, static_cast<std::uint8_t>(v.index));
}

QString PortKindText(TK5Page& p, std::uint8_t b) {
  return K5ListText(kPortKindList, K5GetPortKind(Inst(p), b));
}
int PortKindValue(TK5Page& p, std::uint8_t b) { return K5GetPortKind(Inst(p), b); }
void PortKindStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  if (v.index >= 0) (void)K5SetPortKind(Inst(p), b, static_cast<std::uint8_t>(v.index));
}

QString OwnerText(TK5Page& p, std::uint8_t b) { return K5ListText(kOwnerList, K5GetPortOwner(Inst(p), b)); }
int OwnerValue(TK5Page& p, std::uint8_t b) { return K5GetPortOwner(Inst(p), b); }
void OwnerStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  if (v.index >= 0) (void)K5SetPortOwner(Inst(p), b, static_cast<std::uint8_t>(v.index));
}

QString Off(TK5Page&, std::uint8_t) { return QStringLiteral("Wyłączony"); }
QString OffRecording(TK5Page&, std::uint8_t) { return QStringLiteral("Wyłączone"); }
int Zero(TK5Page&, std::uint8_t) { return 0; }

// PC-side texts: the member of the record, its capacity.
template <auto Member, std::size_t Max>
QString RecordText(TK5Page& p, std::uint8_t b) {
  const TKonfigPort r = PortRecord(p, b);
  return Short((r.*Member).Raw());
}
template <auto Member, std::size_t Max>
void RecordTextStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  const std::string ansi = Cut(v.text, Max);
  UpdatePort(p, b, [&](TKonfigPort& r) { (void)(r.*Member).SetRaw(ansi); });
}

QString PlanText(TK5Page& p, std::uint8_t b) { return K5ListText(kPlanList, PortRecord(p, b).PortPlan & 0x0F); }
int PlanValue(TK5Page& p, std::uint8_t b) { return PortRecord(p, b).PortPlan & 0x0F; }
void PlanStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  if (v.index >= 0) UpdatePort(p, b, [&](TKonfigPort& r) { r.PortPlan = static_cast<std::uint8_t>(v.index); });
}

// The time or pulse correction of a port or of one of its prefix blocks. The fields are named
// directly: the records are packed, and a pointer to a member would read them misaligned.
enum class Corr : std::uint8_t { Time, Pulse };

template <Corr C>
QString CorrText(TK5Page& p, std::uint8_t b) {
  const TKonfigPort r = PortRecord(p, b);
  return Qs(IntToStrSigned(C == Corr::Time ? r.PortTimeCorr : r.PortPulseCorr));
}
template <Corr C>
void CorrStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  const auto c = Correction(v.text);
  if (!c) return;
  UpdatePort(p, b, [&](TKonfigPort& r) {
    if (C == Corr::Time) r.PortTimeCorr = *c;
    else r.PortPulseCorr = *c;
  });
}

QString ChargeText(TK5Page& p, std::uint8_t b) { return Qs(CurrToStrSigned(PortRecord(p, b).PortChargeCorr)); }
void ChargeStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  const std::int64_t m = StrToCurrDot(Ss(v.text));
  UpdatePort(p, b, [&](TKonfigPort& r) { r.PortChargeCorr = m; });
}

// Prefix blocks: the section of the node picks the block, so the rows below are written once
// for prefix 1 and repeated for sections 4-6 (see the table).
template <std::uint8_t Sec>
QString PrefixText(TK5Page& p, std::uint8_t b) { return Short(Prefix(PortRecord(p, b), Sec).Pattern.Raw()); }
template <std::uint8_t Sec>
void PrefixStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  const std::string ansi = Cut(v.text, 24);
  UpdatePort(p, b, [&](TKonfigPort& r) { (void)r.PortPrefixRule[PrefixOf(Sec)].Pattern.SetRaw(ansi); });
}
template <std::uint8_t Sec>
QString HandlingText(TK5Page& p, std::uint8_t b) {
  return K5ListText(kHandlingList, Prefix(PortRecord(p, b), Sec).Mode & 0x03);
}
template <std::uint8_t Sec>
int HandlingValue(TK5Page& p, std::uint8_t b) { return Prefix(PortRecord(p, b), Sec).Mode & 0x03; }
template <std::uint8_t Sec>
void HandlingStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  if (v.index >= 0)
    UpdatePort(p, b, [&](TKonfigPort& r) { r.PortPrefixRule[PrefixOf(Sec)].Mode = static_cast<std::uint8_t>(v.index); });
}
template <std::uint8_t Sec>
QString PrefixOwnerText(TK5Page& p, std::uint8_t b) {
  return K5ListText(kOwnerList, Prefix(PortRecord(p, b), Sec).Owner & 0x07);
}
template <std::uint8_t Sec>
int PrefixOwnerValue(TK5Page& p, std::uint8_t b) { return Prefix(PortRecord(p, b), Sec).Owner & 0x07; }
template <std::uint8_t Sec>
void PrefixOwnerStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  if (v.index >= 0)
    UpdatePort(p, b, [&](TKonfigPort& r) { r.PortPrefixRule[PrefixOf(Sec)].Owner = static_cast<std::uint8_t>(v.index); });
}
template <std::uint8_t Sec>
QString PrefixPlanText(TK5Page& p, std::uint8_t b) {
  return K5ListText(kPlanList, Prefix(PortRecord(p, b), Sec).Plan & 0x0F);
}
template <std::uint8_t Sec>
int PrefixPlanValue(TK5Page& p, std::uint8_t b) { return Prefix(PortRecord(p, b), Sec).Plan & 0x0F; }
template <std::uint8_t Sec>
void PrefixPlanStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  if (v.index >= 0)
    UpdatePort(p, b, [&](TKonfigPort& r) { r.PortPrefixRule[PrefixOf(Sec)].Plan = static_cast<std::uint8_t>(v.index); });
}
template <std::uint8_t Sec, Corr C>
QString PrefixCorrText(TK5Page& p, std::uint8_t b) {
  const TPortPrefixRule rule = Prefix(PortRecord(p, b), Sec);
  return Qs(IntToStrSigned(C == Corr::Time ? rule.TimeCorr : rule.PulseCorr));
}
template <std::uint8_t Sec, Corr C>
void PrefixCorrStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  const auto c = Correction(v.text);
  if (!c) return;
  UpdatePort(p, b, [&](TKonfigPort& r) {
    TPortPrefixRule& rule = r.PortPrefixRule[PrefixOf(Sec)];
    if (C == Corr::Time) rule.TimeCorr = *c;
    else rule.PulseCorr = *c;
  });
}
template <std::uint8_t Sec>
QString PrefixChargeText(TK5Page& p, std::uint8_t b) {
  return Qs(CurrToStrSigned(Prefix(PortRecord(p, b), Sec).ChargeCorr));
}
template <std::uint8_t Sec>
void PrefixChargeStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  const std::int64_t m = StrToCurrDot(Ss(v.text));
  UpdatePort(p, b, [&](TKonfigPort& r) { r.PortPrefixRule[PrefixOf(Sec)].ChargeCorr = m; });
}
template <std::uint8_t Sec>
QString PrefixNumberText(TK5Page& p, std::uint8_t b) { return Short(Prefix(PortRecord(p, b), Sec).Prefix.Raw()); }
template <std::uint8_t Sec>
void PrefixNumberStore(TK5Page& p, std::uint8_t b, const TK5EditValue& v) {
  const std::string ansi = Cut(v.text, 8);
  UpdatePort(p, b, [&](TKonfigPort& r) { (void)r.PortPrefixRule[PrefixOf(Sec)].Prefix.SetRaw(ansi); });
}

QString AlarmText(TK5Page& p, std::uint8_t) {
  const auto percent = AlarmPercent(p);
  if (!percent || *percent == 0) return QStringLiteral("--");
  return QString::number(*percent) + QLatin1Char('%');
}
QString AlarmEditText(TK5Page& p, std::uint8_t) { return QString::number(AlarmPercent(p).value_or(0)); }
void AlarmStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  auto percent = static_cast<std::uint32_t>(StrToInt64Val(Ss(v.text)));
  if (percent >= 100) percent = 99;
  std::uint32_t level = 0;
  std::int64_t c = 0;
  if (percent != 0 && Capacity(p, c))
    level = static_cast<std::uint32_t>(
        std::nearbyint(std::nearbyint(static_cast<double>(c)) * percent / 100.0));
  (void)K5SetBufferAlarmLevel(Inst(p), level);
}

QString NoRecordText(TK5Page& p, std::uint8_t) {
  const std::uint32_t hours = K5GetNoRecordAlarmTime(Inst(p)) / kTenthsPerHour;
  if (hours == 0) return QStringLiteral("--");
  return QString::number(hours) + QStringLiteral(" godzin(y)(a)");
}
QString NoRecordEditText(TK5Page& p, std::uint8_t) {
  return QString::number(K5GetNoRecordAlarmTime(Inst(p)) / kTenthsPerHour);
}
void NoRecordStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  const std::int64_t hours = StrToInt64Val(Ss(v.text));
  if (!InRangeOrBox(hours, 0, kHoursMax)) return;
  (void)K5SetNoRecordAlarmTime(Inst(p), static_cast<std::uint32_t>(hours) * kTenthsPerHour);
}

template <std::uint8_t Bit>
QString KorektaText(TK5Page& p, std::uint8_t) { return K5ListText(kYesNoList, (Korekta(p) & Bit) != 0); }
template <std::uint8_t Bit>
int KorektaValue(TK5Page& p, std::uint8_t) { return (Korekta(p) & Bit) != 0; }
template <std::uint8_t Bit>
void KorektaStore(TK5Page& p, std::uint8_t, const TK5EditValue& v) {
  (void)UpdateK5InstRec(Inst(p), [&](TK5InstRec& r) {
    if (v.checked) r.Konfig.Centrala.Korekta |= Bit;
    else r.Konfig.Centrala.Korekta &= static_cast<std::uint8_t>(~Bit);
  });
}

// ---- The table

using E = TK5EditorKind;
using F = TK5KeyFilter;

// The eight rows of prefix k, in section 2 + k.
#define ORV_PREFIX_ROWS(S)                                                                      \
  TK5Item{S, 1, "Prefiks             : ", E::Edit, 193, 24, F::EnterOnly, {},                  \
          &PrefixText<S>, &PrefixText<S>, nullptr, &PrefixStore<S>},                          \
  TK5Item{S, 2, "Obsługa prefiksu    : ", E::Combo, 185, 0, F::EnterOnly, kHandlingList,       \
          &HandlingText<S>, nullptr, &HandlingValue<S>, &HandlingStore<S>},                   \
  TK5Item{S, 3, "Właściciel prefiksu : ", E::Combo, 113, 0, F::EnterOnly, kOwnerList,          \
          &PrefixOwnerText<S>, nullptr, &PrefixOwnerValue<S>, &PrefixOwnerStore<S>},          \
  TK5Item{S, 4, "Plan taryfikacji    : ", E::Combo, 113, 0, F::EnterOnly, kPlanList,           \
          &PrefixPlanText<S>, nullptr, &PrefixPlanValue<S>, &PrefixPlanStore<S>},             \
  TK5Item{S, 5, "Korekta czasu +/-   : ", E::Edit, 41, 5, F::EnterOnly, {},                    \
          &PrefixCorrText<S, Corr::Time>,                                     \
          &PrefixCorrText<S, Corr::Time>, nullptr,                            \
          &PrefixCorrStore<S, Corr::Time>},                                   \
  TK5Item{S, 6, "Korekta impulsów +/-: ", E::Edit, 41, 5, F::EnterOnly, {},                    \
          &PrefixCorrText<S, Corr::Pulse>,                                    \
          &PrefixCorrText<S, Corr::Pulse>, nullptr,                           \
          &PrefixCorrStore<S, Corr::Pulse>},                                  \
  TK5Item{S, 7, "Korekta opłaty +/-  : ", E::Edit, 65, 8, F::EnterOnly, {},                    \
          &PrefixChargeText<S>, &PrefixChargeText<S>, nullptr, &PrefixChargeStore<S>},        \
  TK5Item{S, 8, "Korekta numeru +>xx : ", E::Edit, 65, 8, F::EnterOnly, {},                    \
          &PrefixNumberText<S>, &PrefixNumberText<S>, nullptr, &PrefixNumberStore<S>}

const TK5Item kItems[] = {
    {kSecPort, 1, "Port Id              : ", E::Edit, 49, 6, F::EnterOnly, {}, &PortIdText,
     &PortIdText, nullptr, &PortIdStore},
    {kSecPort, 2, "Tryb obsługi         : ", E::Combo, 105, 0, F::EnterOnly, kModeList, &ModeText,
     nullptr, &ModeValue, &ModeStore},
    {kSecPort, 3, "Rozmowy wychodzące   : ", E::Check, 0, 0, F::EnterOnly, {},
     &PortFlagText<K5GetPortOutgoing>, nullptr, &PortFlagValue<K5GetPortOutgoing>,
     &PortFlagStore<K5SetPortOutgoing>},
    {kSecPort, 4, "Rozmowy przychodzące : ", E::Check, 0, 0, F::EnterOnly, {},
     &PortFlagText<K5GetPortIncoming>, nullptr, &PortFlagValue<K5GetPortIncoming>,
     &PortFlagStore<K5SetPortIncoming>},
    {kSecPort, 5, "Rozmowy niedoszłe    : ", E::Check, 0, 0, F::EnterOnly, {},
     &PortFlagText<K5GetPortNotConnected>, nullptr, &PortFlagValue<K5GetPortNotConnected>,
     &PortFlagStore<K5SetPortNotConnected>},
    {kSecPort, 6, "Rozmowy nieodebrane  : ", E::Check, 0, 0, F::EnterOnly, {},
     &PortFlagText<K5GetPortUnanswered>, nullptr, &PortFlagValue<K5GetPortUnanswered>,
     &PortFlagStore<K5SetPortUnanswered>},

    {kSecPortKind, 1, "Port                : ", E::Combo, 121, 0, F::EnterOnly, kPortKindList,
     &PortKindText, nullptr, &PortKindValue, &PortKindStore},
    {kSecPortKind, 2, "Numer abonenta      : ", E::Edit, 129, 16, F::EnterOnly, {},
     &RecordText<&TKonfigPort::PortExtension, 16>, &RecordText<&TKonfigPort::PortExtension, 16>,
     nullptr, &RecordTextStore<&TKonfigPort::PortExtension, 16>},
    {kSecPortKind, 3, "Odbiornik DTMF      : ", E::Check, 0, 0, F::EnterOnly, {}, &Off, nullptr, &Zero, nullptr},
    {kSecPortKind, 4, "Odbiornik CLIP/FSK  : ", E::Check, 0, 0, F::EnterOnly, {}, &Off, nullptr, &Zero, nullptr},
    {kSecPortKind, 5, "Odbiornik CLIP/DTMF : ", E::Check, 0, 0, F::EnterOnly, {}, &Off, nullptr, &Zero, nullptr},
    {kSecPortKind, 6, "Odbiornik EuroISDN  : ", E::Check, 0, 0, F::EnterOnly, {}, &Off, nullptr, &Zero, nullptr},
    {kSecPortKind, 7, "Odbiornik dzwonka   : ", E::Check, 0, 0, F::EnterOnly, {}, &Off, nullptr, &Zero, nullptr},
    {kSecPortKind, 8, "Odbiornik teletaksy : ", E::Check, 0, 0, F::EnterOnly, {}, &Off, nullptr, &Zero, nullptr},
    {kSecPortKind, 9, "Nagrywanie rozmów   : ", E::Check, 0, 0, F::EnterOnly, {}, &OffRecording, nullptr, &Zero, nullptr},

    {kSecDetails, 2, "Właściciel portu    : ", E::Combo, 113, 0, F::EnterOnly, kOwnerList,
     &OwnerText, nullptr, &OwnerValue, &OwnerStore},
    {kSecDetails, 3, "Zerowy czas         : ", E::Check, 0, 0, F::EnterOnly, {},
     &PortFlagText<K5GetPortZeroTime>, nullptr, &PortFlagValue<K5GetPortZeroTime>,
     &PortFlagStore<K5SetPortZeroTime>},
    {kSecDetails, 4, "Zerowe impulsy      : ", E::Check, 0, 0, F::EnterOnly, {},
     &PortFlagText<K5GetPortZeroPulses>, nullptr, &PortFlagValue<K5GetPortZeroPulses>,
     &PortFlagStore<K5SetPortZeroPulses>},
    {kSecDetails, 5, "Zerowa opłata       : ", E::Check, 0, 0, F::EnterOnly, {},
     &PortFlagText<K5GetPortZeroCharge>, nullptr, &PortFlagValue<K5GetPortZeroCharge>,
     &PortFlagStore<K5SetPortZeroCharge>},
    {kSecDetails, 6, "Nazwa linii         : ", E::Edit, 129, 16, F::EnterOnly, {},
     &RecordText<&TKonfigPort::LineName, 16>, &RecordText<&TKonfigPort::LineName, 16>, nullptr,
     &RecordTextStore<&TKonfigPort::LineName, 16>},
    {kSecDetails, 7, "Plan taryfikacji    : ", E::Combo, 113, 0, F::EnterOnly, kPlanList,
     &PlanText, nullptr, &PlanValue, &PlanStore},
    {kSecDetails, 8, "Korekta czasu +/-   : ", E::Edit, 41, 5, F::EnterOnly, {},
     &CorrText<Corr::Time>, &CorrText<Corr::Time>, nullptr,
     &CorrStore<Corr::Time>},
    {kSecDetails, 9, "Korekta impulsów +/-: ", E::Edit, 41, 5, F::EnterOnly, {},
     &CorrText<Corr::Pulse>, &CorrText<Corr::Pulse>, nullptr,
     &CorrStore<Corr::Pulse>},
    {kSecDetails, 10, "Korekta opłaty +/-  : ", E::Edit, 65, 8, F::EnterOnly, {}, &ChargeText,
     &ChargeText, nullptr, &ChargeStore},
    {kSecDetails, 11, "Korekta numeru +>xx : ", E::Edit, 65, 8, F::EnterOnly, {},
     &RecordText<&TKonfigPort::PortOutPrefix, 8>, &RecordText<&TKonfigPort::PortOutPrefix, 8>,
     nullptr, &RecordTextStore<&TKonfigPort::PortOutPrefix, 8>},
    {kSecDetails, 12, "Korekta clipu +>xx  : ", E::Edit, 65, 8, F::EnterOnly, {},
     &RecordText<&TKonfigPort::PortInPrefix, 8>, &RecordText<&TKonfigPort::PortInPrefix, 8>,
     nullptr, &RecordTextStore<&TKonfigPort::PortInPrefix, 8>},

    ORV_PREFIX_ROWS(3), ORV_PREFIX_ROWS(4), ORV_PREFIX_ROWS(5), ORV_PREFIX_ROWS(6),

    {kSecBuffer, 1, "Rejestracja w formacie K5@_32       : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptFlagText<K5GetRecK5At32>, nullptr, &OptValue<K5GetRecK5At32>, &OptStore<K5SetRecK5At32>},
    {kSecBuffer, 2, "Rejestracja w formacie ASCII        : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptFlagText<K5GetRecAscii>, nullptr, &OptValue<K5GetRecAscii>, &OptStore<K5SetRecAscii>},
    {kSecBuffer, 3, "Alarm przepełnienia bufora %        : ", E::Edit, 25, 2, F::SignedNumber, {},
     &AlarmText, &AlarmEditText, nullptr, &AlarmStore},
    {kSecBuffer, 4, "Rejestracja alarmów rejestratora    : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptFlagText<K5GetRecRecorderAlarms>, nullptr, &OptValue<K5GetRecRecorderAlarms>,
     &OptStore<K5SetRecRecorderAlarms>},
    {kSecBuffer, 5, "Rejestracja logowania i wylogowania : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptFlagText<K5GetRecLogins>, nullptr, &OptValue<K5GetRecLogins>, &OptStore<K5SetRecLogins>},
    {kSecBuffer, 6, "Rejestracja alarmów centrali        : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptFlagText<K5GetRecPabxAlarms>, nullptr, &OptValue<K5GetRecPabxAlarms>,
     &OptStore<K5SetRecPabxAlarms>},
    {kSecBuffer, 7, "Rejestracja rozmów wewnętrznych     : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptFlagText<K5GetRecInternalCalls>, nullptr, &OptValue<K5GetRecInternalCalls>,
     &OptStore<K5SetRecInternalCalls>},
    {kSecBuffer, 8, "Alarm braku rejestracji             : ", E::Edit, 49, 2, F::SignedNumber, {},
     &NoRecordText, &NoRecordEditText, nullptr, &NoRecordStore},

    {kSecRead, 1, "Przelicz czas końca rozmowy na czas rozpoczęcia : ", E::Check, 0, 0,
     F::EnterOnly, {}, &KorektaText<kKorektaEndToStart>, nullptr, &KorektaValue<kKorektaEndToStart>,
     &KorektaStore<kKorektaEndToStart>},
    {kSecRead, 2, "Powielaj kod konta na kolejne rozmowy           : ", E::Check, 0, 0,
     F::EnterOnly, {}, &KorektaText<kKorektaRepeatAccountCode>, nullptr,
     &KorektaValue<kKorektaRepeatAccountCode>, &KorektaStore<kKorektaRepeatAccountCode>},

    {kSecRecorder, 1, "Kontrola podłączenia centrali : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptYesNoText<K5GetPabxLinkCheck>, nullptr, &OptValue<K5GetPabxLinkCheck>,
     &OptStore<K5SetPabxLinkCheck>},
    {kSecRecorder, 2, "Sygnalizacja zajętości bufora : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptYesNoText<K5GetBufferBusySignal>, nullptr, &OptValue<K5GetBufferBusySignal>,
     &OptStore<K5SetBufferBusySignal>},
    {kSecRecorder, 3, "Sygnalizacja nowego nagłówka  : ", E::Check, 0, 0, F::EnterOnly, {},
     &OptYesNoText<K5GetNewHeaderSignal>, nullptr, &OptValue<K5GetNewHeaderSignal>,
     &OptStore<K5SetNewHeaderSignal>},
};

#undef ORV_PREFIX_ROWS

// ---- The page

class TK5PortsPage final : public TK5Page {
 public:
  using TK5Page::TK5Page;
  std::uint8_t Number() const override { return kK5PagePorts; }
  std::uint8_t CommitKind() const override { return kK5CommitPorts; }
  std::span<const TK5Item> Items() const override { return kItems; }

  // 161, 154, 266, 350 and 224 pixels of the 7-pixel font: the labels' widths.
  int EditorColumn(std::uint8_t a) const override {
    switch (a) {
      case kSecPort: return 23;
      case kSecBuffer: return 38;
      case kSecRead: return 50;
      case kSecRecorder: return 32;
      default: return 22;
    }
  }

  // BuildPortsTree.
  void Build(TK5TreeModel& nodes) override {
    ports_ = Dialog().HardwarePorts();
    nodes.BeginUpdate();
    nodes.Clear();
    portFirst_.assign(static_cast<std::size_t>(ports_), 0);
    root_ = nodes.Add(-1, QStringLiteral("Porty"), PackNodeTag(0, 0, 0));
    for (int p = 0; p < ports_; ++p) {
      const auto b = static_cast<std::uint8_t>(p);
      const int port = nodes.Add(root_, QStringLiteral("Port ") + QZeroPad(p + 1, 3), PackNodeTag(kSecPort, b, 0));
      portFirst_[static_cast<std::size_t>(p)] = port;
      for (std::uint8_t i = 1; i <= 6; ++i) AddItem(nodes, port, kSecPort, b, i);
      const int details = nodes.Add(port, QStringLiteral("Szczegóły"), PackNodeTag(kSecDetails, b, 0));
      const int kindGroup = nodes.Add(details, QStringLiteral("Port"), PackNodeTag(kSecPortKind, b, 0));
      for (std::uint8_t i = 1; i <= 9; ++i) AddItem(nodes, kindGroup, kSecPortKind, b, i);
      for (std::uint8_t i = 2; i <= 12; ++i) AddItem(nodes, details, kSecDetails, b, i);
      const int prefixes = nodes.Add(details, QStringLiteral("Prefiksy"), PackNodeTag(kSecPrefixes, b, 0));
      for (std::uint8_t k = 1; k <= 4; ++k) {
        const auto sec = static_cast<std::uint8_t>(kSecPrefixes + k);
        const int group = nodes.Add(prefixes, QStringLiteral("Prefiks %1").arg(k), PackNodeTag(sec, b, 0));
        for (std::uint8_t i = 1; i <= 8; ++i) AddItem(nodes, group, sec, b, i);
      }
    }
    groupsFirst_ = nodes.Count();
    const int buffer = nodes.Add(-1, QStringLiteral("Bufor rejestratora"), PackNodeTag(kSecBuffer, 0, 0));
    for (std::uint8_t i = 1; i <= 8; ++i) AddItem(nodes, buffer, kSecBuffer, 0, i);
    const int read = nodes.Add(-1, QStringLiteral("Opcje odczytu"), PackNodeTag(kSecRead, 0, 0));
    for (std::uint8_t i = 1; i <= 2; ++i) AddItem(nodes, read, kSecRead, 0, i);
    const int rec = nodes.Add(-1, QStringLiteral("Opcje rejestratora"), PackNodeTag(kSecRecorder, 0, 0));
    for (std::uint8_t i = 1; i <= 3; ++i) AddItem(nodes, rec, kSecRecorder, 0, i);
    nodes.EndUpdate();
    Dialog().TreeView1->expand(nodes.IndexOf(root_));
  }

  // ShowPortsPage for all ports.
  void Fill() override {
    TK5TreeModel& nodes = *Dialog().TreeNodes;
    nodes.BeginTextUpdate();
    FillRange(0, nodes.Count() - 1);
    nodes.EndTextUpdate();
  }

  // ShowPortsPage for one port: ShowPortValues of the port, then the three top-level groups.
  void Refresh(std::uint32_t tag) override {
    const TK5NodeTag t = UnpackNodeTag(tag);
    if (t.a <= kSecPortKind && t.a != kSecBuffer && t.a != kSecRead) ShowPortValues(t.b);
    FillRange(groupsFirst_, Dialog().TreeNodes->Count() - 1);
  }

  void ShowPortValues(std::uint8_t port) {
    if (port >= ports_) return;
    const int first = portFirst_[port];
    FillRange(first, first + kNodesPerPort - 1);
  }

  // The 256 device port entries zero-filled; then the page again.
  void Initialise() override {
    (void)UpdateK5InstRec(Instance(), [](TK5InstRec& r) {
      std::memset(r.Konfig.RBuf.Bytes + kK5PortTable, 0, std::size_t{256} * 8);
    });
    Build(*Dialog().TreeNodes);
    Fill();
  }

  // ToolButton4Click.
  void CopySettings() override {
    TK5Inst& dlg = Dialog();
    const int node = dlg.SelectedNode();
    const TK5NodeTag t = UnpackNodeTag(dlg.TreeNodes->Tag(node));
    const bool portNode = node >= 0 && node != root_ && (t.a <= 6 || t.a == kSecPortKind) &&
                          t.b < ports_;
    if (!portNode) {
      (void)dlg.Box(QStringLiteral("Wskaż port którego nastawy chcesz skopiować."), "Informacja",
                    kMbIconInformation);
      return;
    }
    const std::uint8_t s = t.b;
    const std::string id = K5GetPortId(Instance(), s);
    const std::size_t width = id.size();
    std::int64_t n = 0;
    if (!id.empty() && id[0] >= '0' && id[0] <= '9') {
      const std::int64_t c = StrToInt64Val(id);
      n = c != 0 ? c + 1 : 0;
    }
    if (dlg.Copy == nullptr) dlg.Copy = new TK5Copy(&dlg);
    dlg.Copy->SetParam(QStringLiteral("Kopiuj nastawy portu ") + QZeroPad(s + 1, 3), 1, 256);
    if (dlg.Copy->exec() != kModalOk) return;
    const int from = dlg.Copy->UpDown1->value();
    const int to = dlg.Copy->UpDown2->value();
    if (to < from) return;
    for (int t2 = from - 1; t2 <= to - 1; ++t2) {
      if (t2 == s || t2 < 0 || t2 > 255) continue;
      const auto d = static_cast<std::uint8_t>(t2);
      CopyPort(Instance(), s, d);
      if (n != 0) {
        // The identifier holds six characters: a number that grew longer keeps its first six.
        const std::string text = ZeroPad(n, static_cast<int>(width)).substr(0, kPortIdMax);
        (void)K5SetPortId(Instance(), d, text);
        ++n;
      }
    }
    dlg.SetCursorKind(Qt::WaitCursor);
    Fill();
    if (!dlg.ExchangeRunning()) dlg.SetCursorKind(Qt::ArrowCursor);
  }

  static void CopyPort(std::uint8_t inst, std::uint8_t s, std::uint8_t d) {
    (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) {
      std::uint8_t* e = r.Konfig.RBuf.Bytes + kK5PortTable;
      std::memcpy(e + std::size_t{d} * 8, e + std::size_t{s} * 8, 8);
      std::memcpy(&r.Konfig.Port[d], &r.Konfig.Port[s], sizeof(TKonfigPort));
    });
  }

 private:
  void AddItem(TK5TreeModel& nodes, int parent, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const TK5Item* row = FindItem(a, c);
    nodes.Add(parent, row != nullptr ? QString::fromUtf8(row->label) : QString(), PackNodeTag(a, b, c));
  }

  int ports_ = 256;
  int root_ = -1;
  int groupsFirst_ = 0;
  std::vector<int> portFirst_;
};

}  // namespace

std::unique_ptr<TK5Page> MakeK5PortsPage(TK5Inst& dlg) { return std::make_unique<TK5PortsPage>(dlg); }

}  // namespace orv
