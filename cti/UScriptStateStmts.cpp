// The statements on the script's own state: counters, stopwatches, strings, semaphores, the call
// and login records, the CRM fields, the dynamic groups and the display statements.
#include "core/DateTime.h"
#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "cti/UScriptCallRecord.h"
#include "cti/UScriptChannelOps.h"
#include "cti/UScriptOperand.h"
#include "cti/UScriptStatements.h"

namespace orv::script {
namespace {

using sv = std::string_view;

inline constexpr std::uint16_t kScriptSemaphores = 32;

bool Digit(char c, char lo, char hi) { return c >= lo && c <= hi; }

TStepEnd ProgramRecord(std::uint16_t ch, std::uint8_t kind, const std::string& comment = {}) {
  TRozRecEx r;
  BuildProgramCallRecord(r, ch, kind, comment);
  (void)QueueScriptCallRecord(ch, r);
  return TStepEnd::Next;
}

TStepEnd Comment(sv line, sv keyword, std::uint16_t ch) {
  const sv rest = line.substr(keyword.size());
  std::string text;
  if (rest.size() <= 1 || rest.back() != ')' || !EvalText(rest.substr(0, rest.size() - 1), ch, text))
    return TStepEnd::Fail;
  return ProgramRecord(ch, kScriptRecordComment, text);
}

void LoginRecord(std::uint16_t ch, std::uint8_t kind) {
  const std::string key = kind == kScriptRecordLogin ? GetPeerKey(ch) : GetPeerPrevKey(ch);
  TRozRecEx r;
  BuildLoginRecord(r, ch, kind, LoginNameForKey(key));
  (void)QueueScriptCallRecord(ch, r);
}

// var N, gl_var N, gl_var{N} += sign * amount; dec also moves a stopwatch.
TStepEnd Count(sv line, sv keyword, std::uint16_t ch, bool dec) {
  sv args;
  if (!ArgsOf(line, keyword, args) || args.empty()) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 2);
  const sv target = a[0];
  std::int32_t amount = 1;
  if (a.size() == 2 && !EvalInt(a[1], ch, amount)) return TStepEnd::Fail;
  const auto add = [dec, amount](std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v), d = static_cast<std::uint32_t>(amount);
    return static_cast<std::int32_t>(dec ? u - d : u + d);
  };
  if (target.size() == 4 && target.starts_with("var") && Digit(target[3], '0', '9')) {
    const auto n = static_cast<std::uint8_t>(target[3] - '0');
    SetScriptVar(ch, n, add(GetScriptVar(ch, n)));
    return TStepEnd::Next;
  }
  if (target.size() == 7 && target.starts_with("gl_var") && Digit(target[6], '0', '9')) {
    const auto n = static_cast<std::uint8_t>(target[6] - '0');
    SetScriptGlobalVar(n, add(GetScriptGlobalVar(n)));
    return TStepEnd::Next;
  }
  sv inner;
  std::int32_t n = 0;
  if (target.starts_with("gl_var{") && ExtractBraced(target, inner) && EvalInt(inner, ch, n) &&
      n >= 0 && n <= 99) {
    const auto i = static_cast<std::uint8_t>(n);
    SetScriptGlobalVar(i, add(GetScriptGlobalVar(i)));
    return TStepEnd::Next;
  }
  if (dec && target.size() == 7 && target.starts_with("stoper") && Digit(target[6], '1', '5')) {
    const auto w = static_cast<std::uint8_t>(target[6] - '0');
    const std::uint32_t t = static_cast<std::uint32_t>(TickMs());
    const std::uint32_t s = GetScriptStopwatch(ch, w);
    if (static_cast<std::int64_t>(t) - s - amount > 0)
      SetScriptStopwatch(ch, w, s + static_cast<std::uint32_t>(amount));
    return TStepEnd::Next;
  }
  return TStepEnd::Fail;
}

}  // namespace

TStepEnd StmtRozOutB(sv, std::uint16_t ch) { return ProgramRecord(ch, kScriptRecordOutB); }
TStepEnd StmtRozOut(sv, std::uint16_t ch) { return ProgramRecord(ch, kScriptRecordOut); }
TStepEnd StmtRozInB(sv, std::uint16_t ch) { return ProgramRecord(ch, kScriptRecordInB); }
TStepEnd StmtRozIn(sv, std::uint16_t ch) { return ProgramRecord(ch, kScriptRecordIn); }
TStepEnd StmtRozKom(sv line, std::uint16_t ch) { return Comment(line, "roz_kom(", ch); }
TStepEnd StmtRozKomMail(sv line, std::uint16_t ch) { return Comment(line, "roz_kom+mail(", ch); }

TStepEnd StmtClrStoper(sv line, std::uint16_t ch) {
  if (!Digit(line[10], '1', '5')) return TStepEnd::Fail;
  SetScriptStopwatch(ch, static_cast<std::uint8_t>(line[10] - '0'),
                     static_cast<std::uint32_t>(TickMs()));
  return TStepEnd::Next;
}
TStepEnd StmtClrSemaphore(sv line, std::uint16_t) {
  const std::int64_t n = StrToInt64Val(line.substr(13));
  if (n < 1 || n > kScriptSemaphores) return TStepEnd::Fail;
  SetScriptSemaphore(static_cast<std::uint16_t>(n), 0);
  return TStepEnd::Next;
}
TStepEnd StmtInitSemaphore(sv, std::uint16_t) {
  for (std::uint16_t n = 1; n <= kScriptSemaphores; ++n) SetScriptSemaphore(n, 0);
  return TStepEnd::Next;
}
TStepEnd StmtInc(sv line, std::uint16_t ch) { return Count(line, "inc(", ch, false); }
TStepEnd StmtDec(sv line, std::uint16_t ch) { return Count(line, "dec(", ch, true); }

TStepEnd StmtStrDel(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "str_del(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 3);
  std::int32_t from = 0, count = 0;
  if (a.size() != 3 || a[0].size() != 4 || !a[0].starts_with("str") || !Digit(a[0][3], '0', '9') ||
      !EvalInt(a[1], ch, from) || !EvalInt(a[2], ch, count))
    return TStepEnd::Fail;
  const auto n = static_cast<std::uint8_t>(a[0][3] - '0');
  std::string s = GetScriptStr(ch, n);
  if (from >= 1 && static_cast<std::size_t>(from) <= s.size() && count > 0) {
    s.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
    SetScriptStr(ch, n, s);
  }
  return TStepEnd::Next;
}

TStepEnd StmtDefCrmLogin(sv, std::uint16_t ch) {
  LoginRecord(ch, kScriptRecordLogin);
  return TStepEnd::Next;
}
TStepEnd StmtDefCrmLogout(sv, std::uint16_t ch) {
  LoginRecord(ch, kScriptRecordLogout);
  return TStepEnd::Next;
}
TStepEnd StmtDefCrmRelog(sv, std::uint16_t ch) {
  LoginRecord(ch, kScriptRecordLogout);
  LoginRecord(ch, kScriptRecordLogin);
  return TStepEnd::Next;
}
TStepEnd StmtDefCrmTmplog(sv, std::uint16_t ch) {
  LoginRecord(ch, kScriptRecordLogout);
  return TStepEnd::Next;
}

TStepEnd StmtCrm(sv line, std::uint16_t ch) {
  const sv rest = line.substr(4);
  if (rest.starts_with("clear")) {
    SetCrmNumber(ch, "");
    SetCrmDirection(ch, 0);
    SetCrmRinging(ch, 0);
    SetCrmActive(ch, 0);
    SetCrmConnected(ch, 0);
    SetCrmLecturer(ch, 0);
    return TStepEnd::Next;
  }
  std::string text;
  std::int32_t v = 0;
  if (rest.starts_with("port="))
    return EvalText(rest.substr(5), ch, text) ? TStepEnd::Next : TStepEnd::Fail;
  if (rest.starts_with("numer=")) {
    if (!EvalText(rest.substr(6), ch, text)) return TStepEnd::Fail;
    SetCrmNumber(ch, text);
    return TStepEnd::Next;
  }
  if (rest.starts_with("dir=")) {
    if (!EvalInt(rest.substr(4), ch, v)) return TStepEnd::Fail;
    SetCrmDirection(ch, static_cast<std::uint8_t>(v));
    return TStepEnd::Next;
  }
  struct Flag {
    sv name;
    const record::Field* field;
  };
  for (const Flag& f : {Flag{"on_ring=", &kCrmRinging}, Flag{"on_hook=", &kCrmActive},
                        Flag{"on_conn=", &kCrmConnected}}) {
    if (!rest.starts_with(f.name)) continue;
    if (!EvalInt(rest.substr(f.name.size()), ch, v)) return TStepEnd::Fail;
    (void)record::SetNumber(*f.field, {ch}, v != 0 ? 1 : 0);
    SetCrmStateTime(ch, Now());
    return TStepEnd::Next;
  }
  if (rest.starts_with("lecturer=")) {
    if (!EvalInt(rest.substr(9), ch, v)) return TStepEnd::Fail;
    SetCrmLecturer(ch, v);
    return TStepEnd::Next;
  }
  return TStepEnd::Fail;
}

TStepEnd StmtDynGrpAb(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "dyn_grp_ab(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 4);
  std::string number, name;
  std::int32_t flag = 0, value = 0;
  if (a.size() != 4 || !EvalText(a[0], ch, number) || !EvalText(a[1], ch, name) ||
      !EvalInt(a[2], ch, flag) || !EvalInt(a[3], ch, value))
    return TStepEnd::Fail;
  const std::uint8_t i = TakeDynGroupNextIndex();
  // The entry is filled before its state says "new", so the pairing stage never takes half of it.
  SetDynGroupState(i, 0);
  SetDynGroupNumber(i, number);
  SetDynGroupFlag(i, static_cast<std::uint8_t>(flag));
  SetDynGroupRecordId(i, 0);
  SetDynGroupTtl(i, 0);
  SetDynGroupName(i, name);
  SetDynGroupValue(i, value);
  SetDynGroupState(i, 1);
  return TStepEnd::Next;
}

TStepEnd StmtDispText(sv line, std::uint16_t ch) {
  sv args;
  std::string text;
  return ArgsOf(line, line.substr(0, 9), args) && EvalText(args, ch, text) ? TStepEnd::Next
                                                                           : TStepEnd::Fail;
}
TStepEnd StmtNothing(sv, std::uint16_t) { return TStepEnd::Next; }

TStepEnd StmtDispLcd(sv line, std::uint16_t ch) {
  const auto write = ScriptChannelOps().WriteModuleText;
  if (!write) return TStepEnd::Next;
  sv args;
  std::string text;
  if (!ArgsOf(line, line.substr(0, 9), args) || !EvalText(args, ch, text)) return TStepEnd::Fail;
  write(static_cast<std::uint8_t>((ch - 1) / 32 + 1), text);
  return TStepEnd::Next;
}

}  // namespace orv::script
