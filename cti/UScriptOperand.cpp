#include "cti/UScriptOperand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/UScriptLines.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "cti/UCtiPlugin.h"
#include "cti/UScriptDatabase.h"

namespace orv {
namespace {

using sv = std::string_view;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsLower(char ch) { return ch >= 'a' && ch <= 'z'; }
bool ValidCh(std::int32_t x) { return x >= 1 && x <= kChannelCount; }
std::uint32_t Tick32() { return static_cast<std::uint32_t>(TickMs()); }

// ---- The forms ----------------------------------------------------------------------------------

enum class Form : std::uint8_t {
  // exact names
  Chanel, DtmfCnt, Ring, Co, PhoneLamp, Clock, Level, CtiCon, Played, Tt9Koj, Peer, SqlCount,
  CaseInf, LineState, PortState, PhoneBit, IsPlay, IsRecord, IsPause, IsFind, IsSql, IsEvent,
  IsCti, PlayAutostop, EmailAuth, Lcd, ToDial, Date, Email, Tt9Text, CtiText, PeerText, PeerLogin,
  Const,
};

enum PhoneLampArg { kIntercom, kSpPhone, kAutoAnswer, kAutoDial, kFwdDnd, kConf, kMessage };
enum ClockArg { kHour, kMinute, kTime, kYear, kMonth, kDay, kDayOfWeek };
enum PhoneBitArg { kBitHook, kBitSpPhone, kBitActive, kBitProgram, kBitFlash, kBitTel, kBitRevers };

struct Name {
  sv name;
  Form form;
  std::int32_t arg;
};

constexpr Name kNamesUnsorted[] = {
    {"chanel", Form::Chanel, 0},
    {"dtmf_cnt", Form::DtmfCnt, 0},
    {"ring", Form::Ring, 0},
    {"co01", Form::Co, 1}, {"co02", Form::Co, 2}, {"co03", Form::Co, 3}, {"co04", Form::Co, 4},
    {"co05", Form::Co, 5}, {"co06", Form::Co, 6}, {"co07", Form::Co, 7}, {"co08", Form::Co, 8},
    {"co09", Form::Co, 9}, {"co10", Form::Co, 10}, {"co11", Form::Co, 11}, {"co12", Form::Co, 12},
    {"co13", Form::Co, 13}, {"co14", Form::Co, 14}, {"co15", Form::Co, 15}, {"co16", Form::Co, 16},
    {"co17", Form::Co, 17}, {"co18", Form::Co, 18}, {"co19", Form::Co, 19}, {"co20", Form::Co, 20},
    {"co21", Form::Co, 21}, {"co22", Form::Co, 22}, {"co23", Form::Co, 23}, {"co24", Form::Co, 24},
    {"intercom", Form::PhoneLamp, kIntercom},
    {"sp-phone", Form::PhoneLamp, kSpPhone},
    {"auto-answer", Form::PhoneLamp, kAutoAnswer},
    {"auto-dial", Form::PhoneLamp, kAutoDial},
    {"fwd-dnd", Form::PhoneLamp, kFwdDnd},
    {"conf", Form::PhoneLamp, kConf},
    {"message", Form::PhoneLamp, kMessage},
    {"hour", Form::Clock, kHour},
    {"minute", Form::Clock, kMinute},
    {"time", Form::Clock, kTime},
    {"year", Form::Clock, kYear},
    {"month", Form::Clock, kMonth},
    {"day", Form::Clock, kDay},
    {"day_of_week", Form::Clock, kDayOfWeek},
    {"level_rec", Form::Level, 0},
    {"level_max", Form::Level, 1},
    {"level_mid", Form::Level, 2},
    {"cti_con_type", Form::CtiCon, 0},
    {"cti_con_time", Form::CtiCon, 1},
    {"cti_con_dir", Form::CtiCon, 2},
    {"cti_con_id", Form::CtiCon, 3},
    {"played", Form::Played, 0},
    {"tt9_koj", Form::Tt9Koj, 0},
    {"peerport", Form::Peer, 0},
    {"peeropen", Form::Peer, 1},
    {"sql_fieldscount", Form::SqlCount, 0},
    {"sql_rowscount", Form::SqlCount, 1},
    {"case_inf0", Form::CaseInf, 0},
    {"case_inf1", Form::CaseInf, 1},
    {"line_state", Form::LineState, 0},
    {"port_state", Form::PortState, 0},
    {"is_hook", Form::PhoneBit, kBitHook},
    {"is_sp-phone", Form::PhoneBit, kBitSpPhone},
    {"is_active", Form::PhoneBit, kBitActive},
    {"is_program", Form::PhoneBit, kBitProgram},
    {"is_flash", Form::PhoneBit, kBitFlash},
    {"is_tel", Form::PhoneBit, kBitTel},
    {"is_revers", Form::PhoneBit, kBitRevers},
    {"is_play", Form::IsPlay, 0},
    {"is_record", Form::IsRecord, 0},
    {"is_pause", Form::IsPause, 0},
    {"is_find", Form::IsFind, 0},
    {"is_sql", Form::IsSql, 0},
    {"is_cti", Form::IsCti, 0},
    {"play_autostop", Form::PlayAutostop, 0},
    {"email_s_auth", Form::EmailAuth, 0},
    {"lcd", Form::Lcd, 0},
    {"to_dial", Form::ToDial, 0},
    {"date", Form::Date, 0},
    {"email_r_mail", Form::Email, 0},
    {"email_r_subj", Form::Email, 1},
    {"email_r_body", Form::Email, 2},
    {"email_r_atta", Form::Email, 3},
    {"email_s_mail", Form::Email, 4},
    {"email_s_name", Form::Email, 5},
    {"email_s_user", Form::Email, 6},
    {"email_s_pass", Form::Email, 7},
    {"email_s_host", Form::Email, 8},
    {"tt9_ext", Form::Tt9Text, 0},
    {"tt9_con", Form::Tt9Text, 1},
    {"cti_con_ext1", Form::CtiText, 0},
    {"cti_con_ext2", Form::CtiText, 1},
    {"cti_con_co1", Form::CtiText, 2},
    {"cti_con_co2", Form::CtiText, 3},
    {"cti_ext_numb", Form::CtiText, 4},
    {"cti_ext_ddi", Form::CtiText, 5},
    {"peerip", Form::PeerText, 0},
    {"peerkey", Form::PeerText, 1},
    {"peerlogin", Form::PeerLogin, 0},
    // constants
    {"false", Form::Const, 0}, {"true", Form::Const, 1},
    {"b_1", Form::Const, 17}, {"b_2", Form::Const, 18}, {"b_3", Form::Const, 19},
    {"b_4", Form::Const, 20}, {"b_5", Form::Const, 21}, {"b_6", Form::Const, 22},
    {"b_7", Form::Const, 23}, {"b_8", Form::Const, 24}, {"b_9", Form::Const, 25},
    {"b_0", Form::Const, 26}, {"b_*", Form::Const, 27}, {"b_#", Form::Const, 28},
    {"b_transfer", Form::Const, 32}, {"b_redial", Form::Const, 33},
    {"b_auto-ansfer", Form::Const, 34}, {"b_sp-phone", Form::Const, 35},
    {"b_f1", Form::Const, 48}, {"b_f2", Form::Const, 49}, {"b_f3", Form::Const, 50},
    {"b_f4", Form::Const, 51}, {"b_f5", Form::Const, 52}, {"b_f6", Form::Const, 53},
    {"b_f7", Form::Const, 54}, {"b_f8", Form::Const, 55}, {"b_f9", Form::Const, 56},
    {"b_f10", Form::Const, 57}, {"b_f11", Form::Const, 58}, {"b_f12", Form::Const, 59},
    {"b_conf", Form::Const, 64}, {"b_hold", Form::Const, 65}, {"b_pause", Form::Const, 66},
    {"b_fwd-dnd", Form::Const, 67}, {"b_auto-dial", Form::Const, 68}, {"b_save", Form::Const, 69},
    {"b_message", Form::Const, 70},
    {"b_co01", Form::Const, 80}, {"b_co02", Form::Const, 81}, {"b_co03", Form::Const, 82},
    {"b_co04", Form::Const, 83}, {"b_co05", Form::Const, 84}, {"b_co06", Form::Const, 85},
    {"b_co07", Form::Const, 86}, {"b_co08", Form::Const, 87}, {"b_co09", Form::Const, 88},
    {"b_co10", Form::Const, 89}, {"b_co11", Form::Const, 90}, {"b_co12", Form::Const, 91},
    {"b_intercom", Form::Const, 95},
    {"b_flash100ms", Form::Const, 145}, {"b_flash200ms", Form::Const, 146},
    {"b_flash300ms", Form::Const, 147}, {"b_flash400ms", Form::Const, 148},
    {"b_flash500ms", Form::Const, 149}, {"b_flash600ms", Form::Const, 150},
    {"b_flash700ms", Form::Const, 151}, {"b_flash800ms", Form::Const, 152},
    {"b_flash900ms", Form::Const, 153},
    {"b_drop", Form::Const, 0}, {"b_ansfer", Form::Const, 1}, {"b_dial", Form::Const, 2},
    {"b_unhold", Form::Const, 4}, {"b_park", Form::Const, 5}, {"b_unpark", Form::Const, 6},
    {"b_trans_set", Form::Const, 7}, {"b_trans_comp", Form::Const, 8},
    {"b_set_name", Form::Const, 10}, {"b_clr_message", Form::Const, 11},
    {"b_set_message", Form::Const, 12}, {"b_set_cos", Form::Const, 13},
    {"b_login", Form::Const, 14}, {"b_logout", Form::Const, 15}, {"b_testlogin", Form::Const, 16},
    {"b_enable_station", Form::Const, 252}, {"b_disable_station", Form::Const, 253},
    {"b_clear_station", Form::Const, 254}, {"b_clear_all", Form::Const, 255},
    {"b_1_ext", Form::Const, 2}, {"b_2_ext", Form::Const, 4},
    {"b_tapi_hook_off", Form::Const, 0}, {"b_tapi_hook_on", Form::Const, 1},
    {"b_tapi_dial", Form::Const, 2}, {"b_tapi_hold", Form::Const, 3},
    {"b_tapi_un_hold", Form::Const, 4}, {"b_tapi_park", Form::Const, 5},
    {"b_tapi_un_park", Form::Const, 6}, {"b_tapi_transfer_set", Form::Const, 7},
    {"b_tapi_transfer_run", Form::Const, 8}, {"b_tapi_conference", Form::Const, 9},
    {"b_tapi_set_name", Form::Const, 10}, {"b_tapi_clr_message", Form::Const, 11},
    {"b_tapi_set_message", Form::Const, 12}, {"b_tapi_set_cos", Form::Const, 13},
    {"b_tapi_group_login", Form::Const, 14}, {"b_tapi_group_logout", Form::Const, 15},
    {"b_tapi_test_login", Form::Const, 16},
    {"b_csta_alternatecall", Form::Const, 65}, {"b_csta_answercall", Form::Const, 66},
    {"b_csta_callcompletion", Form::Const, 67}, {"b_csta_clearcall", Form::Const, 68},
    {"b_csta_clearconnection", Form::Const, 69}, {"b_csta_conferencecall", Form::Const, 70},
    {"b_csta_consultationcall", Form::Const, 71}, {"b_csta_divertcall", Form::Const, 72},
    {"b_csta_holdcall", Form::Const, 73}, {"b_csta_makecall", Form::Const, 74},
    {"b_csta_makepredictivecall", Form::Const, 75}, {"b_csta_querydevice", Form::Const, 76},
    {"b_csta_reconnectcall", Form::Const, 77}, {"b_csta_retrievecall", Form::Const, 78},
    {"b_csta_setfeature", Form::Const, 79}, {"b_csta_transfercall", Form::Const, 80},
    {"id_link", Form::Const, 32},
    {"ster_off", Form::Const, 0}, {"ster_on", Form::Const, 1}, {"ster_tog", Form::Const, 2},
};

constexpr std::size_t kNameCount = std::size(kNamesUnsorted);
constexpr auto kNames = [] {
  std::array<Name, kNameCount> a{};
  for (std::size_t i = 0; i < kNameCount; ++i) a[i] = kNamesUnsorted[i];
  std::sort(a.begin(), a.end(), [](const Name& x, const Name& y) { return x.name < y.name; });
  return a;
}();
static_assert(std::adjacent_find(kNames.begin(), kNames.end(), [](const Name& x, const Name& y) {
                return x.name == y.name;
              }) == kNames.end(),
              "a name appears twice");

const Name* FindName(sv op) {
  const auto it = std::lower_bound(kNames.begin(), kNames.end(), op,
                                   [](const Name& n, sv key) { return n.name < key; });
  return it != kNames.end() && it->name == op ? &*it : nullptr;
}

// Names followed by exactly one digit.
enum class DigitForm : std::uint8_t { Timer, Stoper, Var, GlVar, IsPri, IsBool, GlBool, Str, GlStr, GlDate, Float };
struct DigitName {
  sv name;
  DigitForm form;
  char lo, hi;
};
constexpr DigitName kDigitNames[] = {
    {"timer", DigitForm::Timer, '1', '5'},   {"stoper", DigitForm::Stoper, '1', '5'},
    {"var", DigitForm::Var, '0', '9'},       {"gl_var", DigitForm::GlVar, '0', '9'},
    {"is_pri", DigitForm::IsPri, '1', '8'},  {"is_bool", DigitForm::IsBool, '0', '9'},
    {"gl_bool", DigitForm::GlBool, '0', '9'}, {"str", DigitForm::Str, '0', '9'},
    {"gl_str", DigitForm::GlStr, '0', '9'},  {"gl_date", DigitForm::GlDate, '0', '9'},
    {"float", DigitForm::Float, '0', '9'}};

// Names followed by a braced operand.
enum class BracedForm : std::uint8_t {
  GlVar, GlCaseInf, GlLecturer, SqlFieldVar, SqlFieldFloat, LineState, PortState, CtiExtState,
  CtiCoState, GlBool, GlEvent, IsdnInc, IsdnIsConnect, GlPhone, CtiExtConnect, CtiCoConnect,
  Dtmf, Clip, GlStr, GlDate, IsdnNumber, SqlFieldStr, GlPeerKey,
};
struct BracedName {
  sv name;
  BracedForm form;
  std::int32_t arg;
};
// gl_record, gl_play and the six phone bits as their "is_" forms for channel x.
enum GlPhoneArg { kGlRecord = 100, kGlPlay = 101 };
constexpr BracedName kBracedNames[] = {
    {"gl_var", BracedForm::GlVar, 0},
    {"gl_case_inf0", BracedForm::GlCaseInf, 0},
    {"gl_case_inf1", BracedForm::GlCaseInf, 1},
    {"gl_lecturer", BracedForm::GlLecturer, 0},
    {"sql_field_var", BracedForm::SqlFieldVar, 0},
    {"sql_field_float", BracedForm::SqlFieldFloat, 0},
    {"line_state", BracedForm::LineState, 0},
    {"port_state", BracedForm::PortState, 0},
    {"cti_ext_state", BracedForm::CtiExtState, 0},
    {"cti_co_state", BracedForm::CtiCoState, 0},
    {"gl_bool", BracedForm::GlBool, 0},
    {"isdn_inc", BracedForm::IsdnInc, 0},
    {"isdn_isconnect", BracedForm::IsdnIsConnect, 0},
    {"gl_record", BracedForm::GlPhone, kGlRecord},
    {"gl_play", BracedForm::GlPhone, kGlPlay},
    {"gl_hook", BracedForm::GlPhone, kBitHook},
    {"gl_sp-phone", BracedForm::GlPhone, kBitSpPhone},
    {"gl_active", BracedForm::GlPhone, kBitActive},
    {"gl_program", BracedForm::GlPhone, kBitProgram},
    {"gl_flash", BracedForm::GlPhone, kBitFlash},
    {"gl_tel", BracedForm::GlPhone, kBitTel},
    {"cti_ext_connect", BracedForm::CtiExtConnect, 0},
    {"cti_co_connect", BracedForm::CtiCoConnect, 0},
    {"dtmf", BracedForm::Dtmf, 0},
    {"clip", BracedForm::Clip, 0},
    {"gl_str", BracedForm::GlStr, 0},
    {"gl_date", BracedForm::GlDate, 0},
    {"isdn_called", BracedForm::IsdnNumber, 0},
    {"isdn_calling", BracedForm::IsdnNumber, 1},
    {"isdn_connected", BracedForm::IsdnNumber, 2},
    {"sql_field_str", BracedForm::SqlFieldStr, 0},
    {"gl_peerkey", BracedForm::GlPeerKey, 0},
};

// ---- Channel-state readings shared by several forms -----------------------------------------------

bool PhoneBit(std::uint16_t ch, int which) {
  const std::uint8_t b0 = GetChannelPhoneState(ch, 0), b1 = GetChannelPhoneState(ch, 1);
  switch (which) {
    case kBitHook: return b0 & 0x2;
    case kBitSpPhone: return b0 & 0x1;
    case kBitActive: return b0 & 0x3;
    case kBitProgram: return b1 & 0x8;
    case kBitFlash: return b1 & 0x4;
    case kBitTel: return b1 & 0x2;
    case kBitRevers: return b1 & 0x20;
    default: return false;
  }
}

bool IsPlaying(std::uint16_t ch) { return GetChannelPlaybackActive(ch) != 0; }
bool IsRecording(std::uint16_t ch) {
  return GetChannelRecordingActive(ch) != 0 || GetChannelRecording(ch) != 0;
}

int P7LineStateValue(std::uint8_t s) {
  if ((s & 0x80) && !(s & 0x70)) return 4;
  if (s & 0x0F) return 0;
  switch ((s & 0x80) ? (s & 0x70) : (s & 0xF0)) {
    case 0x10: return 1;
    case 0x20: return 2;
    case 0x50:
    case 0x60: return 3;
    default: return 0;
  }
}

int K5PortStateValue(std::uint8_t s) {
  switch (s) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 5:
    case 6: return 3;
    default: return 0;
  }
}

int PortStateOf(std::uint16_t ch) { return K5PortStateValue(GetK5LineState(GetChannelK5Line(ch))); }

// Is the later of two 32-bit tick values `deadline` still ahead of `now`, across a wrap.
bool TickAhead(std::uint32_t deadline, std::uint32_t now) {
  return static_cast<std::int32_t>(deadline - now) > 0;
}

bool PairedWithExchange(std::uint16_t ch) {
  const std::uint8_t p = GetChannelPabxPairing(ch);
  return p == 2 || p == 6;
}

// The first account whose key record, as hex, equals the key: a copy of it, found on copies of the
// keys taken under GroupsLock (through the accessors), never on the table itself.
bool AccountByKey(const std::string& key, TKontoD& out) {
  for (std::uint16_t slot = 0; slot < kAccountSlots; ++slot) {
    const auto rec = GetAccountKeyPtr(slot);
    if (KeyRecordToHex(rec.data()) != key) continue;
    out = ReadAccount(slot);
    // The table may have shifted between the two copies: take the account only as it was found.
    return std::memcmp(out.KeyNr, rec.data(), rec.size()) == 0;
  }
  return false;
}

// Slot selector of "peergroupnum" and "peergroupuse": "1"-"8" one slot, "all" every slot.
std::uint8_t SlotMask(sv g) {
  if (g == "all") return 0xFF;
  if (g.size() == 1 && g[0] >= '1' && g[0] <= '8') return static_cast<std::uint8_t>(1u << (g[0] - '1'));
  return 0;
}

std::string EmailField(std::uint16_t ch, int which) {
  switch (which) {
    case 0: return GetScriptEmailTo(ch);
    case 1: return GetScriptEmailSubject(ch);
    case 2: return GetScriptEmailBody(ch);
    case 3: return GetScriptEmailAttachment(ch);
    case 4: return GetScriptEmailFrom(ch);
    case 5: return GetScriptEmailFromName(ch);
    case 6: return GetScriptEmailUser(ch);
    case 7: return GetScriptEmailPassword(ch);
    default: return GetScriptEmailHost(ch);
  }
}

std::string CtiTextField(std::uint16_t ch, int which) {
  switch (which) {
    case 0: return GetCtiConExt1(ch);
    case 1: return GetCtiConExt2(ch);
    case 2: return GetCtiConCo1(ch);
    case 3: return GetCtiConCo2(ch);
    case 4: return GetCtiExtNumber(ch);
    default: return GetCtiExtDdi(ch);
  }
}

// A database field's text as an integer or a number, as a data set's conversions give them.
std::int32_t FieldAsInt(const std::optional<std::string>& v) {
  if (!v) return 0;
  std::int32_t i = 0;
  float f = 0;
  switch (ParseNumber(*v, i, f)) {
    case OperandType::Integer: return i;
    case OperandType::Number:
      return std::isfinite(f) && std::fabs(f) < 2147483647.0f ? static_cast<std::int32_t>(f) : 0;
    default: return static_cast<std::int32_t>(StrToInt64Val(*v));
  }
}
float FieldAsFloat(const std::optional<std::string>& v) {
  if (!v) return 0;
  std::int32_t i = 0;
  float f = 0;
  switch (ParseNumber(*v, i, f)) {
    case OperandType::Integer: return static_cast<float>(i);
    case OperandType::Number: return f;
    default: return 0;
  }
}

// ---- The CTI queries --------------------------------------------------------------------------------

// "cti_ext_state{op}" and "cti_co_state{op}": the extension's or line's state 0-3.
std::int32_t CtiStateQuery(std::uint16_t c, bool extension, const std::string& name) {
  SetScriptResult(c, -1);
  std::optional<std::int32_t> r;
  std::uint8_t hook = 0, ring = 0, conn = 0;
  if (extension) {
    TAbInfo a{};
    r = CallCTIGetAbState(name, a, 0);
    if (r && *r >= 0) {
      hook = a.OnHook, ring = a.OnRing, conn = a.OnConn;
      SetCtiExtNumber(c, a.Numb.Get());
      SetCtiExtDdi(c, a.Ddi.Get());
      SetCtiConDir(c, ring ? 1 : 0);
    }
  } else {
    TLmInfo l{};
    r = CallCTIGetLmState(name, l, 0);
    if (r && *r >= 0) hook = l.OnHook, ring = l.OnRing, conn = l.OnConn;
  }
  if (!r) return 0;
  SetScriptResult(c, *r);
  if (*r < 0) return 0;
  if (hook && !conn) return 1;
  if (hook && conn) return 2;
  if (!hook && ring) return 3;
  return 0;
}

enum class ConnectQuery { Newest, Extension, Trunk };

// "cti_new_connect", "cti_ext_connect{op}", "cti_co_connect{op}": 1 when the plug-in answered.
std::int32_t CtiConnectQuery(std::uint16_t c, ConnectQuery q, const std::string& name) {
  SetCtiConType(c, 255);
  SetCtiConExt1(c, "");
  SetCtiConExt2(c, "");
  SetCtiConCo1(c, "");
  SetCtiConCo2(c, "");
  SetCtiConTime(c, 0);
  SetCtiConDir(c, 255);
  SetScriptResult(c, -1);
  TCnInfo info{};
  const std::uint8_t mode = q == ConnectQuery::Newest ? 0 : q == ConnectQuery::Trunk ? 1 : 2;
  const auto r = CallCTIGetCnState(q == ConnectQuery::Newest ? std::string() : name, info, mode);
  if (!r) return 0;
  SetScriptResult(c, *r);
  if (*r < 0) return 0;
  const double seconds = std::round((Now() - info.Start) * 86400.0);
  SetCtiConTime(c, static_cast<std::uint16_t>(std::clamp(seconds, 0.0, 65535.0)));
  const bool e1 = CtiPartyPresent(info.Ext1), e2 = CtiPartyPresent(info.Ext2);
  const bool t1 = CtiPartyPresent(info.Co1), t2 = CtiPartyPresent(info.Co2);
  if (e1 && e2) {
    std::string a = info.Ext1.AbNr.Get(), b = info.Ext2.AbNr.Get();
    if (q == ConnectQuery::Extension && name != a) std::swap(a, b);
    SetCtiConType(c, 0);
    SetCtiConExt1(c, a);
    SetCtiConExt2(c, b);
  } else if (e1 && t1) {
    SetCtiConType(c, 1);
    SetCtiConExt1(c, info.Ext1.AbNr.Get());
    SetCtiConCo1(c, info.Co1.AbNr.Get());
    SetCtiConDir(c, info.Ext1.OnRing ? 1 : 0);
  } else if (t1 && t2) {
    std::string a = info.Co1.AbNr.Get(), b = info.Co2.AbNr.Get();
    if (q == ConnectQuery::Trunk && name != a) std::swap(a, b);
    SetCtiConType(c, 2);
    SetCtiConCo1(c, a);
    SetCtiConCo2(c, b);
  }
  return 1;
}

// ---- Evaluation ------------------------------------------------------------------------------------

// The outcome of one form: not matched (the search goes on), or a value of a type.
struct Out {
  std::string& op;
  std::int32_t& iv;
  float& fv;
  OperandType type = OperandType::Integer;

  bool Int(std::int32_t v) {
    iv = v;
    type = OperandType::Integer;
    return true;
  }
  bool Bool(bool b) { return Int(b ? 1 : 0); }
  bool Float(float v) {
    fv = v;
    type = OperandType::Number;
    return true;
  }
  bool Text(std::string_view v) {
    op.assign(v.data(), v.size());
    iv = 0;
    type = OperandType::Text;
    return true;
  }
};

bool EvalName(const Name& n, std::uint16_t c, Out& o) {
  const bool cOk = ValidCh(c);
  switch (n.form) {
    case Form::Chanel: return o.Int(c);
    case Form::DtmfCnt: return cOk && o.Int(static_cast<std::int32_t>(GetChannelDtmf(c).size()));
    case Form::Ring: return cOk && o.Int(GetChannelPhoneRing(c));
    case Form::Co: return cOk && o.Int(GetChannelPhoneKey(c, static_cast<std::uint8_t>(n.arg)));
    case Form::PhoneLamp: {
      if (!cOk) return false;
      switch (n.arg) {
        case kIntercom: return o.Int(GetChannelPhoneIntercom(c));
        case kSpPhone: return o.Int(GetChannelPhoneSpPhone(c));
        case kAutoAnswer: return o.Int(GetChannelPhoneAutoAnswer(c));
        case kAutoDial: return o.Int(GetChannelPhoneAutoDial(c));
        case kFwdDnd: return o.Int(GetChannelPhoneFwdDnd(c));
        case kConf: return o.Int(GetChannelPhoneConf(c));
        default: return o.Int(GetChannelPhoneMessage(c));
      }
    }
    case Form::Clock: {
      const TDateTime now = Now();
      const DateParts p = DecodeDateTime(now);
      switch (n.arg) {
        case kHour: return o.Int(p.hour);
        case kMinute: return o.Int(p.minute);
        case kTime: return o.Int(p.hour * 60 + p.minute);
        case kYear: return o.Int(p.year);
        case kMonth: return o.Int(p.month);
        case kDay: return o.Int(p.day);
        default: {
          // Day 0 of the date-times, 30 December 1899, was a Saturday (7).
          const auto d = static_cast<long long>(std::floor(now));
          return o.Int(static_cast<std::int32_t>(((d + 6) % 7 + 7) % 7 + 1));
        }
      }
    }
    case Form::Level: {
      if (!cOk) return false;
      const TChannelLevels lv = ReadChannelLevels(c);
      if (n.arg == 0) return o.Int(lv.Level >> 8);
      if (n.arg == 1) return o.Int(lv.Max >> 8);
      if (lv.Count == 0) return o.Int(0);
      return o.Int(static_cast<std::uint16_t>(lv.Sum / lv.Count) >> 8);
    }
    case Form::CtiCon:
      switch (n.arg) {
        case 0: return o.Int(GetCtiConType(c));
        case 1: return o.Int(GetCtiConTime(c));
        case 2: return o.Int(GetCtiConDir(c));
        default: return o.Int(static_cast<std::int32_t>(GetCtiConnId(c)));
      }
    case Form::Played: return o.Int(static_cast<std::int32_t>(GetChannelPlayedSamples(c) / 8000));
    case Form::Tt9Koj: return o.Int(GetChannelPabxPairing(c));
    case Form::Peer:
      if (!PeerLoginValid(c, Now())) return o.Int(0);
      return o.Int(n.arg == 0 ? GetPeerPort(c) : GetPeerOpenPort(c));
    case Form::SqlCount:
      return o.Int(static_cast<std::int32_t>(WithScriptDatabase(c, [&](TScriptDatabase& db) {
        return n.arg == 0 ? db.FieldCount() : db.RowCount();
      })));
    case Form::CaseInf:
      return cOk && o.Int(n.arg == 0 ? GetChannelCaseInfo0(c) : GetChannelCaseInfo1(c));
    case Form::LineState: return o.Int(P7LineStateValue(GetP7LineState(c)));
    case Form::PortState: return o.Int(PortStateOf(c));
    case Form::PhoneBit: return cOk && o.Bool(PhoneBit(c, n.arg));
    case Form::IsPlay: return cOk && o.Bool(IsPlaying(c));
    case Form::IsRecord: return cOk && o.Bool(IsRecording(c));
    case Form::IsPause: return cOk && o.Bool(GetChannelRecPaused(c) != 0);
    case Form::IsFind: return o.Bool(GetScriptFindFlag(c) != 0);
    case Form::IsSql:
      return o.Bool(WithScriptDatabase(c, [](TScriptDatabase& db) { return db.ConnectionUp(); }));
    case Form::IsEvent: return o.Bool(GetChannelLineEvents(c) & static_cast<std::uint32_t>(n.arg));
    case Form::IsCti: return o.Bool(GetCtiResult() == 0);
    case Form::PlayAutostop: return cOk && o.Int(GetChannelPlayAutoStop(c));
    case Form::EmailAuth: return o.Int(GetScriptEmailAuth(c));
    case Form::Lcd: return cOk && o.Text(GetChannelPhoneLcd(c, 0));
    case Form::ToDial: return o.Text(GetScriptDialNumber(c));
    case Form::Date: {
      const DateParts p = DecodeDateTime(Now());
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
      return o.Text(buf);
    }
    case Form::Email: return o.Text(EmailField(c, n.arg));
    case Form::Tt9Text: return o.Text(n.arg == 0 ? GetChannelNumber(c) : GetChannelCtiLine(c));
    case Form::CtiText: return o.Text(CtiTextField(c, n.arg));
    case Form::PeerText:
      if (!PeerLoginValid(c, Now())) return o.Text("");
      return o.Text(n.arg == 0 ? GetPeerIp(c) : GetPeerKey(c));
    case Form::PeerLogin: {
      const std::string key = PeerLoginValid(c, Now()) ? GetPeerKey(c) : std::string();
      TKontoD acc;
      if (key.empty() || !PairedWithExchange(c) || !AccountByKey(key, acc)) return o.Text("");
      return o.Text(acc.Login.Get());
    }
    case Form::Const: return o.Int(n.arg);
  }
  return false;
}

bool EvalDigit(DigitForm f, int d, std::uint16_t c, Out& o) {
  const auto i = static_cast<std::uint8_t>(d);
  switch (f) {
    case DigitForm::Timer: {
      const auto left = static_cast<std::int32_t>(GetScriptTimer(c, i) - Tick32());
      return o.Int(left > 0 ? left : 0);
    }
    case DigitForm::Stoper:
      return o.Int(static_cast<std::int32_t>((Tick32() - GetScriptStopwatch(c, i)) / 1000));
    case DigitForm::Var: return o.Int(GetScriptVar(c, i));
    case DigitForm::GlVar: return o.Int(GetScriptGlobalVar(i));
    case DigitForm::IsPri: {
      const std::uint32_t now = Tick32();
      const std::uint32_t a = GetModuleDChannelDeadlineA(i), b = GetModuleDChannelDeadlineB(i);
      const std::uint8_t state = GetModuleState(i);
      return o.Bool(a != 0 && b != 0 && TickAhead(a, now) && TickAhead(b, now) &&
                    (state == 1 || state == 4));
    }
    case DigitForm::IsBool: return o.Int(GetScriptBool(c, i));
    case DigitForm::GlBool: return o.Int(GetScriptGlobalBool(i));
    case DigitForm::Str: return o.Text(GetScriptStr(c, i));
    case DigitForm::GlStr: return o.Text(GetScriptGlobalStr(i));
    case DigitForm::GlDate: return o.Text(GetScriptGlobalDate(i));
    case DigitForm::Float: return o.Float(GetScriptFloat(c, i));
  }
  return false;
}

// The braced operand as an integer in lo..hi.
bool BracedInt(sv op, std::uint16_t c, std::int32_t lo, std::int32_t hi, std::int32_t& x) {
  sv inner;
  if (!ExtractBraced(op, inner)) return false;
  std::string in(inner);
  std::int32_t iv = 0;
  float fv = 0;
  if (EvalOperand(in, iv, fv, c) != OperandType::Integer) return false;
  x = iv;
  return x >= lo && x <= hi;
}

// The text of "name{op}" where "}" is the last character, evaluated as a text.
bool BracedTextToEnd(sv op, std::size_t nameLen, std::uint16_t c, std::string& text) {
  if (op.size() < nameLen + 2 || op.back() != '}') return false;
  text.assign(op.substr(nameLen + 1, op.size() - nameLen - 2));
  std::int32_t iv = 0;
  float fv = 0;
  return EvalOperand(text, iv, fv, c) == OperandType::Text;
}

bool EvalBraced(const BracedName& b, sv op, std::uint16_t c, Out& o) {
  const bool cOk = ValidCh(c);
  std::int32_t x = 0;
  switch (b.form) {
    case BracedForm::GlVar:
      return BracedInt(op, c, 0, 99, x) && o.Int(GetScriptGlobalVar(static_cast<std::uint8_t>(x)));
    case BracedForm::GlCaseInf: {
      if (!BracedInt(op, c, 1, kChannelCount, x)) return false;
      const auto xc = static_cast<std::uint16_t>(x);
      return o.Int(b.arg == 0 ? GetChannelCaseInfo0(xc) : GetChannelCaseInfo1(xc));
    }
    case BracedForm::GlLecturer:
      return BracedInt(op, c, 1, 255, x) && o.Int(GetCrmLecturer(static_cast<std::uint16_t>(x)));
    case BracedForm::SqlFieldVar:
    case BracedForm::SqlFieldFloat:
    case BracedForm::SqlFieldStr: {
      if (!BracedInt(op, c, 0, INT32_MAX, x)) return false;
      bool have = false, taken = true;
      std::optional<std::string> v;
      WithScriptDatabase(c, [&](TScriptDatabase& db) {
        have = db.HasRows();
        if (have && static_cast<std::size_t>(x) >= db.FieldCount()) taken = false;
        if (have && taken) v = db.Field(static_cast<std::size_t>(x));
      });
      if (!taken) return false;
      if (b.form == BracedForm::SqlFieldVar) return o.Int(FieldAsInt(v));
      if (b.form == BracedForm::SqlFieldFloat) return o.Float(FieldAsFloat(v));
      return o.Text(v ? FromAnsi(*v) : std::string());
    }
    case BracedForm::LineState:
      return BracedInt(op, c, 1, kChannelCount, x) &&
             o.Int(P7LineStateValue(GetP7LineState(static_cast<std::uint16_t>(x))));
    case BracedForm::PortState:
      return BracedInt(op, c, 1, kChannelCount, x) &&
             o.Int(PortStateOf(static_cast<std::uint16_t>(x)));
    case BracedForm::CtiExtState:
    case BracedForm::CtiCoState: {
      std::string name;
      if (!BracedTextToEnd(op, b.name.size(), c, name)) return false;
      return o.Int(CtiStateQuery(c, b.form == BracedForm::CtiExtState, name));
    }
    case BracedForm::GlBool:
      return BracedInt(op, c, 0, 99, x) && o.Int(GetScriptGlobalBool(static_cast<std::uint8_t>(x)));
    case BracedForm::GlEvent:
      return BracedInt(op, c, 1, kChannelCount, x) &&
             o.Bool(GetChannelLineEvents(static_cast<std::uint16_t>(x)) &
                    static_cast<std::uint32_t>(b.arg));
    case BracedForm::IsdnInc:
      return BracedInt(op, c, 1, kChannelCount, x) &&
             o.Int(GetSignalIncoming(static_cast<std::uint16_t>(x)));
    case BracedForm::IsdnIsConnect:
      return BracedInt(op, c, 1, kChannelCount, x) &&
             o.Int(GetSignalConnected(static_cast<std::uint16_t>(x)));
    case BracedForm::GlPhone: {
      if (!cOk || !BracedInt(op, c, 1, kChannelCount, x)) return false;
      const auto xc = static_cast<std::uint16_t>(x);
      if (b.arg == kGlRecord) return o.Bool(IsRecording(xc));
      if (b.arg == kGlPlay) return o.Bool(IsPlaying(xc));
      return o.Bool(PhoneBit(xc, b.arg));
    }
    case BracedForm::CtiExtConnect:
    case BracedForm::CtiCoConnect: {
      std::string name;
      if (!BracedTextToEnd(op, b.name.size(), c, name)) return false;
      return o.Int(CtiConnectQuery(
          c, b.form == BracedForm::CtiExtConnect ? ConnectQuery::Extension : ConnectQuery::Trunk,
          name));
    }
    case BracedForm::Dtmf:
      return BracedInt(op, c, 1, kChannelCount, x) &&
             o.Text(GetChannelDtmf(static_cast<std::uint16_t>(x)));
    case BracedForm::Clip:
      return BracedInt(op, c, 1, kChannelCount, x) &&
             o.Text(GetChannelClip(static_cast<std::uint16_t>(x)));
    case BracedForm::GlStr:
      return BracedInt(op, c, 0, 99, x) && o.Text(GetScriptGlobalStr(static_cast<std::uint8_t>(x)));
    case BracedForm::GlDate:
      return BracedInt(op, c, 0, 99, x) && o.Text(GetScriptGlobalDate(static_cast<std::uint8_t>(x)));
    case BracedForm::IsdnNumber: {
      if (!cOk || !BracedInt(op, c, 1, kChannelCount, x)) return false;
      const auto xc = static_cast<std::uint16_t>(x);
      if (b.arg == 0) return o.Text(GetSignalCalledNumber(xc));
      if (b.arg == 1) return o.Text(GetSignalCallingNumber(xc));
      return o.Text(GetSignalConnectedNumber(xc));
    }
    case BracedForm::GlPeerKey: {
      if (!cOk || !BracedInt(op, c, 1, 255, x)) return false;
      const auto xc = static_cast<std::uint16_t>(x);
      return o.Text(PeerLoginValid(xc, Now()) ? GetPeerKey(xc) : std::string());
    }
  }
  return false;
}

// The forms that take every operand beginning with their name, in the language's order.
bool EvalPrefix(sv op, std::uint16_t c, Out& o) {
  if (op.starts_with("result")) return o.Int(GetScriptResult(c));
  if (op.starts_with("gl_co")) {
    const sv nn = op.substr(5, 2);
    if (nn.size() != 2 || !IsDigit(nn[0]) || !IsDigit(nn[1]) || nn == "00") {
      o.type = OperandType::BadChannel;
      o.iv = 0;
      return true;
    }
    const sv kk = op.substr(7);
    const int ch = (nn[0] - '0') * 10 + (nn[1] - '0');
    int key = 0;
    if (kk.size() == 2 && IsDigit(kk[0]) && IsDigit(kk[1])) key = (kk[0] - '0') * 10 + (kk[1] - '0');
    if (key < 1 || key > 24) return o.Int(0);
    return o.Int(GetChannelPhoneKey(static_cast<std::uint16_t>(ch), static_cast<std::uint8_t>(key)));
  }
  if (op.starts_with("cti_new_connect"))
    return o.Int(CtiConnectQuery(c, ConnectQuery::Newest, std::string()));
  if (op.starts_with("dtmf")) return o.Text(GetChannelDtmf(c));
  if (op.starts_with("clip")) return o.Text(GetChannelClip(c));
  if (op.starts_with("peergroupnum")) {
    const std::uint8_t mask = SlotMask(op.substr(12));
    std::string out;
    if (PairedWithExchange(c)) {
      const std::string number = GetChannelNumber(c);
      for (int g = 0; g < 256; ++g) {
        if (GetNumberGroupName(static_cast<std::uint8_t>(g)) != number) continue;
        for (int m = 0; m < 8; ++m) {
          if (!(mask & (1u << m))) continue;
          const std::string n = GetNumberGroupNumber(static_cast<std::uint8_t>(g), m);
          if (n.empty()) continue;
          if (!out.empty()) out += '+';
          out += n;
        }
        break;
      }
    }
    return o.Text(out);
  }
  if (op.starts_with("peergroupuse")) {
    const std::uint8_t mask = SlotMask(op.substr(12));
    const std::string key = PeerLoginValid(c, Now()) ? GetPeerKey(c) : std::string();
    TKontoD acc;
    std::string out;
    if (!key.empty() && PairedWithExchange(c) && AccountByKey(key, acc)) {
      bool first = true;
      for (int m = 0; m < 8; ++m) {
        if (!(mask & (1u << m))) continue;
        if (!first) out += '+';
        out += acc.Group[m].Get();
        first = false;
      }
    }
    return o.Text(out);
  }
  return false;
}

bool IsAscii(sv s) {
  for (const char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  return true;
}

// Character-wise comparisons work on the Windows-1250 form, one byte a character.
std::string AnsiForm(sv s) { return IsAscii(s) ? std::string(s) : ToAnsi(s); }

}  // namespace

std::uint32_t LineEventBit(std::string_view name) {
  for (const TLineEventName& e : kLineEventNames)
    if (e.name == name) return e.bit;
  return 0;
}

bool ExtractBraced(std::string_view text, std::string_view& inner) {
  const std::size_t open = text.find('{');
  const std::size_t close = text.find('}');
  if (open == sv::npos || close == sv::npos || close < open) return false;
  inner = text.substr(open + 1, close - open - 1);
  return true;
}

OperandType ParseNumber(std::string_view text, std::int32_t& ivalue, float& fvalue) {
  ivalue = 0;
  fvalue = 0;
  if (TryStrToIntStrict(text, ivalue)) return OperandType::Integer;
  ivalue = 0;
  // A floating-point number: sign, digits with one ".", an exponent; at least one digit.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return OperandType::Unknown;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t expDigits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == expDigits) return OperandType::Unknown;
  }
  if (i != text.size()) return OperandType::Unknown;
  double d = 0;
  // from_chars takes no "+" sign.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(first, text.data() + text.size(), d);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || std::fabs(d) > 3.4028234663852886e38)
    return OperandType::Unknown;
  fvalue = static_cast<float>(d);
  return OperandType::Number;
}

bool ScriptConstant(std::string_view name, std::int32_t& value) {
  const Name* n = FindName(name);
  if (n == nullptr || n->form != Form::Const) return false;
  value = n->arg;
  return true;
}

OperandType EvalOperand(std::string& operand, std::int32_t& ivalue, float& fvalue,
                        std::uint16_t channel) {
  ivalue = 0;
  fvalue = 0;
  const OperandDepthGuard depth;
  if (!depth.Ok()) return OperandType::Unknown;
  Out o{operand, ivalue, fvalue};
  const sv op = operand;
  if (!op.empty() && IsLower(op[0])) {
    if (const Name* n = FindName(op)) {
      if (EvalName(*n, channel, o)) return o.type;
    } else if (op.starts_with("is_event_")) {
      if (const std::uint32_t bit = LineEventBit(op.substr(9)))
        if (EvalName(Name{op, Form::IsEvent, static_cast<std::int32_t>(bit)}, channel, o))
          return o.type;
    }
    if (op.size() >= 4 && IsDigit(op.back())) {
      const sv head = op.substr(0, op.size() - 1);
      for (const DigitName& d : kDigitNames) {
        if (head != d.name) continue;
        if (op.back() >= d.lo && op.back() <= d.hi && EvalDigit(d.form, op.back() - '0', channel, o))
          return o.type;
        break;
      }
    }
    if (const std::size_t brace = op.find('{'); brace != sv::npos) {
      const sv head = op.substr(0, brace);
      const std::uint32_t bit = head.starts_with("gl_event_") ? LineEventBit(head.substr(9)) : 0;
      if (bit != 0) {
        if (EvalBraced({head, BracedForm::GlEvent, static_cast<std::int32_t>(bit)}, op, channel, o))
          return o.type;
      }
      for (const BracedName& b : kBracedNames) {
        if (head != b.name) continue;
        if (EvalBraced(b, op, channel, o)) return o.type;
        break;
      }
    }
    if (EvalPrefix(op, channel, o)) return o.type;
  } else if (!op.empty() && op.front() == '\'' && op.back() == '\'') {
    const std::string inner(op.size() >= 2 ? op.substr(1, op.size() - 2) : sv());
    o.Text(inner);
    return o.type;
  }
  return ParseNumber(op, ivalue, fvalue);
}

bool CompareInt(std::int32_t l, std::int32_t r, CompareCode code) {
  switch (code) {
    case CompareCode::NotEqual: return l != r;
    case CompareCode::GreaterEqual: return l >= r;
    case CompareCode::LessEqual: return l <= r;
    case CompareCode::Equal: return l == r;
    case CompareCode::Greater: return l > r;
    case CompareCode::Less: return l < r;
    default: return false;
  }
}

bool CompareFloat(float l, float r, CompareCode code) {
  switch (code) {
    case CompareCode::NotEqual: return l != r;
    case CompareCode::GreaterEqual: return l >= r;
    case CompareCode::LessEqual: return l <= r;
    case CompareCode::Equal: return l == r;
    case CompareCode::Greater: return l > r;
    case CompareCode::Less: return l < r;
    default: return false;
  }
}

bool CompareText(std::string_view l, std::string_view r, CompareCode code) {
  switch (code) {
    case CompareCode::NotEqual: return l != r;
    case CompareCode::Equal: return l == r;
    case CompareCode::Contains: return !r.empty() && l.find(r) != sv::npos;
    default: break;
  }
  // The rest go by character codes of Windows-1250 (char_traits<char> compares bytes unsigned).
  const std::string a = AnsiForm(l), b = AnsiForm(r);
  switch (code) {
    case CompareCode::GreaterEqual: return a >= b;
    case CompareCode::LessEqual: return a <= b;
    case CompareCode::Greater: return a > b;
    case CompareCode::Less: return a < b;
    case CompareCode::AnyChar: return !b.empty() && a.find_first_of(b) != std::string::npos;
    case CompareCode::Mask: {
      if (a.size() < b.size()) return false;
      for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i] != '*' && b[i] != a[i]) return false;
      return true;
    }
    default: return false;
  }
}

namespace {

// "name" + digit lo-hi + "=": the digit and the value after "=".
bool DigitTarget(sv line, sv name, char lo, char hi, int& d, sv& value) {
  if (line.size() < name.size() + 2 || !line.starts_with(name)) return false;
  const char ch = line[name.size()];
  if (ch < lo || ch > hi || line[name.size() + 1] != '=') return false;
  d = ch - '0';
  value = line.substr(name.size() + 2);
  return true;
}

// "name" + "=": the value after it.
bool PlainTarget(sv line, sv name, sv& value) {
  if (line.size() < name.size() + 1 || !line.starts_with(name) || line[name.size()] != '=')
    return false;
  value = line.substr(name.size() + 1);
  return true;
}

// "name{x}=": x an integer lo-hi, "=" right after the first "}".
bool BracedTarget(sv line, sv name, std::int32_t lo, std::int32_t hi, std::uint16_t c,
                  std::int32_t& x, sv& value) {
  if (line.size() < name.size() + 1 || !line.starts_with(name) || line[name.size()] != '{')
    return false;
  const std::size_t close = line.find('}');
  if (close == sv::npos || close + 1 >= line.size() || line[close + 1] != '=') return false;
  if (!BracedInt(line, c, lo, hi, x)) return false;
  value = line.substr(close + 2);
  return true;
}

struct Value {
  OperandType type = OperandType::Unknown;
  std::string text;
  std::int32_t i = 0;
  float f = 0;
};
Value Evaluate(sv operand, std::uint16_t c) {
  Value v;
  v.text.assign(operand);
  v.type = EvalOperand(v.text, v.i, v.f, c);
  return v;
}

AssignResult TextTo(sv value, std::uint16_t c, auto set) {
  const Value v = Evaluate(value, c);
  if (v.type != OperandType::Text) return AssignResult::Failed;
  set(v.text);
  return AssignResult::Done;
}
AssignResult IntTo(sv value, std::uint16_t c, auto set) {
  const Value v = Evaluate(value, c);
  if (v.type != OperandType::Integer) return AssignResult::Failed;
  set(v.i);
  return AssignResult::Done;
}
AssignResult BoolTo(sv value, std::uint16_t c, auto set) {
  const Value v = Evaluate(value, c);
  if (v.type != OperandType::Integer || (v.i != 0 && v.i != 1)) return AssignResult::Failed;
  set(static_cast<std::uint8_t>(v.i));
  return AssignResult::Done;
}

}  // namespace

AssignResult AssignVariable(std::string_view line, std::uint16_t c) {
  sv value;
  int d = 0;
  std::int32_t x = 0;
  const auto u8 = [](int i) { return static_cast<std::uint8_t>(i); };
  const auto u16 = [](std::int32_t i) { return static_cast<std::uint16_t>(i); };

  if (DigitTarget(line, "timer", '1', '5', d, value))
    return IntTo(value, c, [&](std::int32_t ms) {
      SetScriptTimer(c, u8(d), Tick32() + static_cast<std::uint32_t>(ms));
    });

  // The call-record fields of this channel or of channel x.
  struct CallField {
    sv name;
    bool text;
    void (*setText)(std::uint16_t, std::string_view);
  };
  static constexpr CallField kCallFields[] = {
      {"roz_nr", true, &SetScriptCallNumber},      {"roz_ab", true, &SetScriptCallSubscriber},
      {"roz_ko", true, &SetScriptCallAccount},     {"roz_tm", false, nullptr},
      {"roz_nt", true, &SetScriptCallNote}};
  for (const CallField& f : kCallFields) {
    std::uint16_t target = c;
    if (PlainTarget(line, f.name, value)) {
    } else if (BracedTarget(line, f.name, 1, kChannelCount, c, x, value)) {
      target = u16(x);
    } else {
      continue;
    }
    if (f.text) return TextTo(value, c, [&](const std::string& t) { f.setText(target, t); });
    return IntTo(value, c, [&](std::int32_t v) { SetScriptCallDuration(target, u16(v)); });
  }

  if (DigitTarget(line, "is_bool", '0', '9', d, value))
    return BoolTo(value, c, [&](std::uint8_t v) { SetScriptBool(c, u8(d), v); });
  if (ValidCh(c) && PlainTarget(line, "play_autostop", value))
    return BoolTo(value, c, [&](std::uint8_t v) { SetChannelPlayAutoStop(c, v); });
  if (DigitTarget(line, "gl_bool", '0', '9', d, value))
    return BoolTo(value, c, [&](std::uint8_t v) { SetScriptGlobalBool(u8(d), v); });
  if (BracedTarget(line, "gl_bool", 0, 99, c, x, value))
    return BoolTo(value, c, [&](std::uint8_t v) { SetScriptGlobalBool(u8(x), v); });
  if (DigitTarget(line, "var", '0', '9', d, value))
    return IntTo(value, c, [&](std::int32_t v) { SetScriptVar(c, u8(d), v); });
  if (DigitTarget(line, "gl_var", '0', '9', d, value))
    return IntTo(value, c, [&](std::int32_t v) { SetScriptGlobalVar(u8(d), v); });
  if (BracedTarget(line, "gl_var", 0, 99, c, x, value))
    return IntTo(value, c, [&](std::int32_t v) { SetScriptGlobalVar(u8(x), v); });
  if (DigitTarget(line, "float", '0', '9', d, value)) {
    const Value v = Evaluate(value, c);
    if (v.type != OperandType::Number) return AssignResult::Failed;
    SetScriptFloat(c, u8(d), v.f);
    return AssignResult::Done;
  }
  if (PlainTarget(line, "email_s_auth", value)) {
    if (value != "true" && value != "false") return AssignResult::Failed;
    SetScriptEmailAuth(c, value == "true" ? 1 : 0);
    return AssignResult::Done;
  }
  if (DigitTarget(line, "str", '0', '9', d, value))
    return TextTo(value, c, [&](const std::string& t) { SetScriptStr(c, u8(d), t); });
  if (DigitTarget(line, "gl_str", '0', '9', d, value))
    return TextTo(value, c, [&](const std::string& t) { SetScriptGlobalStr(u8(d), t); });
  if (BracedTarget(line, "gl_str", 0, 99, c, x, value))
    return TextTo(value, c, [&](const std::string& t) { SetScriptGlobalStr(u8(x), t); });
  if (DigitTarget(line, "gl_date", '0', '9', d, value))
    return TextTo(value, c, [&](const std::string& t) { SetScriptGlobalDate(u8(d), t); });
  if (BracedTarget(line, "gl_date", 0, 99, c, x, value))
    return TextTo(value, c, [&](const std::string& t) { SetScriptGlobalDate(u8(x), t); });
  if (PlainTarget(line, "email_r_mail", value))
    return TextTo(value, c, [&](const std::string& t) {
      SetScriptEmailTo(c, t);
      SetScriptEmailTo1(c, "");
      SetScriptEmailTo2(c, "");
      SetScriptEmailTo3(c, "");
    });

  struct TextTarget {
    sv name;
    const record::Field* field;
  };
  static constexpr TextTarget kEmailTexts[] = {
      {"email_r_mail1", &kScriptEmailTo1},       {"email_r_mail2", &kScriptEmailTo2},
      {"email_r_mail3", &kScriptEmailTo3},       {"email_r_subj", &kScriptEmailSubject},
      {"email_r_body", &kScriptEmailBody},       {"email_r_atta", &kScriptEmailAttachment},
      {"email_s_mail", &kScriptEmailFrom},       {"email_s_name", &kScriptEmailFromName},
      {"email_s_user", &kScriptEmailUser},       {"email_s_pass", &kScriptEmailPassword},
      {"email_s_host", &kScriptEmailHost}};
  for (const TextTarget& e : kEmailTexts)
    if (PlainTarget(line, e.name, value))
      return TextTo(value, c, [&](const std::string& t) { (void)record::SetText(*e.field, {c}, t); });
  if (PlainTarget(line, "email_s_port", value))
    return IntTo(value, c, [&](std::int32_t v) { SetScriptEmailPort(c, u16(v)); });
  if (PlainTarget(line, "tt9_ext", value))
    return TextTo(value, c, [&](const std::string& t) { SetChannelNumber(c, t); });
  if (PlainTarget(line, "tt9_con", value))
    return TextTo(value, c, [&](const std::string& t) { SetChannelCtiLine(c, t); });
  if (PlainTarget(line, "tt9_koj", value))
    return IntTo(value, c, [&](std::int32_t v) { SetChannelPabxPairing(c, u8(v & 0xFF)); });
  if (BracedTarget(line, "gl_lecturer", 1, 255, c, x, value))
    return IntTo(value, c, [&](std::int32_t v) { SetCrmLecturer(u16(x), v); });
  return AssignResult::NotAssignment;
}

void JumpToLabel(std::uint16_t channel, const std::vector<std::string>& lines,
                 std::string_view label, std::uint8_t index) {
  const std::int32_t handler = GetScriptHandlerLine(channel, index);
  const std::int32_t count = static_cast<std::int32_t>(lines.size());
  const std::int32_t pc = GetScriptProgramCounter(channel);
  if (handler >= 0 && handler < count) {
    SetScriptResumeLine(channel, pc);
    SetScriptProgramCounter(channel, handler);
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (lines[static_cast<std::size_t>(i)] != label) continue;
    SetScriptResumeLine(channel, pc);
    SetScriptProgramCounter(channel, i);
    return;
  }
}

void JumpToLabel(std::uint16_t channel, std::string_view label, std::uint8_t index) {
  const TScriptLinesRef lines = GetScriptLinesRef(channel);
  if (lines) JumpToLabel(channel, *lines, label, index);
}

std::string FormatScriptFloat(float value) {
  const double d = value;
  if (std::isnan(d)) return "NAN";
  if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", d);
  std::string s = buf;
  // The exponent as the scripts write it: "E20", "E-5", without "+" and leading zeros.
  if (const std::size_t e = s.find('E'); e != std::string::npos) {
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    const bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  return s;
}

}  // namespace orv
