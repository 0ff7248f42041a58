#include "cti/UScriptInterpreter.h"

#include <filesystem>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/ULogSys.h"
#include "core/URecordingState.h"
#include "core/UScriptLines.h"
#include "core/USystemStatus.h"
#include "cti/UScriptCallRecord.h"
#include "cti/UScriptChannelOps.h"
#include "cti/UScriptCheck.h"
#include "cti/UScriptIo.h"
#include "cti/UScriptOperand.h"
#include "cti/UScriptProgram.h"
#include "cti/UScriptStatements.h"
#include "cti/UW8.h"

namespace orv {
namespace {

using sv = std::string_view;
using Lines = std::vector<std::string>;

inline constexpr std::uint8_t kStackSize = 16;
inline constexpr std::uint32_t kHandlerBits = 0xFFF;

bool OneOf(sv s, std::initializer_list<sv> names) {
  for (sv n : names)
    if (s == n) return true;
  return false;
}
bool DigitForm(sv s, sv name, char lo = '0', char hi = '9') {
  return s.size() == name.size() + 1 && s.starts_with(name) && s.back() >= lo && s.back() <= hi;
}
bool BracedForm(sv s, sv name) {
  sv inner;
  return s.size() > name.size() && s.starts_with(name) && s[name.size()] == '{' &&
         ExtractBraced(s, inner);
}

// The bare condition forms that the operand evaluator answers with an integer.
bool BareOperandForm(sv c) {
  if (OneOf(c, {"is_hook", "is_sp-phone", "is_active", "is_program", "is_flash", "is_tel",
                "is_revers", "is_play", "is_record", "is_pause", "is_find", "is_sql", "is_cti",
                "play_autostop"}))
    return true;
  if (c.starts_with("is_event_") && LineEventBit(c.substr(9)) != 0) return true;
  if (DigitForm(c, "is_pri", '1', '8') || DigitForm(c, "is_bool") || DigitForm(c, "gl_bool"))
    return true;
  for (sv name : {"gl_bool", "isdn_inc", "isdn_isconnect", "gl_record", "gl_play", "gl_hook",
                  "gl_sp-phone", "gl_active", "gl_program", "gl_flash", "gl_tel"})
    if (BracedForm(c, name)) return true;
  if (c.starts_with("gl_event_")) {
    const std::size_t brace = c.find('{');
    return brace != sv::npos && LineEventBit(c.substr(9, brace - 9)) != 0 &&
           BracedForm(c, c.substr(0, brace));
  }
  if (c.starts_with("cti_new_connect")) return true;
  return (c.starts_with("cti_ext_connect{") || c.starts_with("cti_co_connect{")) && c.back() == '}';
}

TConditionResult FromBool(bool b) { return b ? TConditionResult::True : TConditionResult::False; }

TConditionResult BareCondition(sv c, std::uint16_t ch) {
  if (c.starts_with("get_semaphore")) {
    std::int32_t n = 0;
    if (!TryStrToIntStrict(c.substr(13), n) || n < 1 || n > 32) return TConditionResult::Fail;
    if (GetScriptSemaphore(static_cast<std::uint16_t>(n)) != 0) return TConditionResult::False;
    SetScriptSemaphore(static_cast<std::uint16_t>(n), 1);
    return TConditionResult::True;
  }
  if (c.starts_with("is_file{")) {
    if (c.back() != '}') return TConditionResult::Fail;
    std::string path;
    if (!script::EvalText(c.substr(8, c.size() - 9), ch, path)) return TConditionResult::Fail;
    std::error_code ec;
    return FromBool(std::filesystem::exists(path, ec));
  }
  if (!BareOperandForm(c)) return TConditionResult::Fail;
  std::int32_t v = 0;
  if (!script::EvalInt(c, ch, v)) return TConditionResult::Fail;
  return FromBool(v != 0);
}

// ---- jumps -------------------------------------------------------------------------------------

// The line a jump target names, or -1.
std::int32_t ResolveTarget(sv target, const Lines& lines, std::uint16_t ch) {
  std::string computed;
  if (target.size() == 4 && target.starts_with("str") && target[3] >= '0' && target[3] <= '9') {
    computed = GetScriptStr(ch, static_cast<std::uint8_t>(target[3] - '0'));
    target = computed;
  }
  const auto count = static_cast<std::int64_t>(lines.size());
  if (target.starts_with("^")) {
    std::int32_t n = 0;
    if (!TryStrToIntStrict(target.substr(1), n) || n < 0 || n >= count) return -1;
    return n;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const sv l = lines[i];
    if (l.starts_with("label=") && l.substr(6) == target) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t FindLine(const Lines& lines, sv text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<std::int32_t>(i);
  return -1;
}

// ---- the keyword table ---------------------------------------------------------------------------

enum class Match : std::uint8_t { Prefix, Exact, Length11 };
using Handler = TStepEnd (*)(sv line, std::uint16_t ch);
struct Keyword {
  sv word;
  Match match;
  Handler run;
};

template <TStepEnd (*F)(sv)>
TStepEnd Io(sv line, std::uint16_t) {
  return F(line);
}

// Keywords 6 to 104 (1-5 and the assignments come first, in the step).
constexpr Keyword kKeywords[] = {
    {"play_on(", Match::Prefix, script::StmtPlayOn},
    {"play_link(", Match::Prefix, script::StmtPlayLink},
    {"play_str(", Match::Prefix, script::StmtPlayStr},
    {"play_bin(", Match::Prefix, script::StmtPlayBin},
    {"play_curr(", Match::Prefix, script::StmtPlayCurr},
    {"play_off", Match::Prefix, script::StmtPlayOff},
    {"record_on", Match::Exact, script::StmtRecordOn},
    {"record_off", Match::Prefix, script::StmtRecordOff},
    {"record_break", Match::Exact, script::StmtRecordBreak},
    {"record_clear", Match::Exact, script::StmtRecordClear},
    {"rec_pause_on", Match::Exact, script::StmtRecPauseOn},
    {"rec_pause_off", Match::Exact, script::StmtRecPauseOff},
    {"clr_dtmf", Match::Exact, script::StmtClrDtmf},
    {"clr_clip", Match::Exact, script::StmtClrClip},
    {"gl_clr_dtmf", Match::Prefix, script::StmtGlClrDtmf},
    {"clr_analog_info", Match::Exact, script::StmtClrAnalogInfo},
    {"dial_sys(", Match::Prefix, script::StmtDialSys},
    {"dial_num(", Match::Prefix, script::StmtDialNum},
    {"dial_dtmf(", Match::Prefix, script::StmtDialDtmf},
    {"wait_timer", Match::Length11, nullptr},  // 25: in the step
    {"wait_play", Match::Exact, nullptr},      // 26
    {"restart", Match::Exact, nullptr},        // 27
    {"restore", Match::Exact, nullptr},        // 28
    {"return", Match::Exact, nullptr},         // 29
    {"roz_outb", Match::Prefix, script::StmtRozOutB},
    {"roz_out", Match::Prefix, script::StmtRozOut},
    {"roz_inb", Match::Prefix, script::StmtRozInB},
    {"roz_in", Match::Prefix, script::StmtRozIn},
    {"roz_kom(", Match::Prefix, script::StmtRozKom},
    {"roz_kom+mail(", Match::Prefix, script::StmtRozKomMail},
    {"clr_stoper", Match::Length11, script::StmtClrStoper},
    {"clr_semaphore", Match::Prefix, script::StmtClrSemaphore},
    {"init_semaphore", Match::Exact, script::StmtInitSemaphore},
    {"inc(", Match::Prefix, script::StmtInc},
    {"dec(", Match::Prefix, script::StmtDec},
    {"save_str(", Match::Prefix, Io<ScriptSaveStr>},
    {"load_str(", Match::Prefix, Io<ScriptLoadStr>},
    {"file_delete(", Match::Prefix, Io<ScriptFileDelete>},
    {"iocontrol1($", Match::Prefix, Io<ScriptIoControl>},
    {"clr_level_max", Match::Exact, script::StmtClrLevelMax},
    {"clr_level_mid", Match::Exact, script::StmtClrLevelMid},
    {"sms_out(", Match::Prefix, Io<ScriptSmsOut>},
    {"cti_ext_on(", Match::Prefix, script::StmtCtiExtOn},
    {"cti_ext_off(", Match::Prefix, script::StmtCtiExtOff},
    {"cti_ext_dial(", Match::Prefix, script::StmtCtiExtDial},
    {"cti_ext_exec(", Match::Prefix, script::StmtCtiExtExec},
    {"dyn_grp_ab(", Match::Prefix, script::StmtDynGrpAb},
    {"str_del(", Match::Prefix, script::StmtStrDel},
    {"def_crm_login", Match::Prefix, script::StmtDefCrmLogin},
    {"def_crm_logout", Match::Prefix, script::StmtDefCrmLogout},
    {"def_crm_relog", Match::Prefix, script::StmtDefCrmRelog},
    {"def_crm_tmplog", Match::Prefix, script::StmtDefCrmTmplog},
    {"sql_", Match::Prefix, Io<ScriptSql>},            // 58-68: the database statements
    {"dsp_dtmf_", Match::Prefix, script::StmtDspDtmf},  // 69-81
    {"crm_", Match::Prefix, script::StmtCrm},           // 82-89
    {"clr_event", Match::Exact, script::StmtClrEvent},
    {"gl_clr_event", Match::Prefix, script::StmtGlClrEvent},
    {"send_event(", Match::Prefix, script::StmtSendEvent},
    {"sign_rst", Match::Exact, script::StmtSignRst},
    {"sign_ext_rec(", Match::Prefix, script::StmtSignExtRec},
    {"sign_chan_rec(", Match::Prefix, script::StmtSignChanRec},
    {"morvel(", Match::Prefix, Io<ScriptMorvel>},
    {"logprint(", Match::Prefix, Io<ScriptLogPrint>},
    {"debugprint(", Match::Prefix, Io<ScriptDebugPrint>},
    {"info(", Match::Prefix, Io<ScriptInfo>},
    {"disp_hex(", Match::Prefix, script::StmtDispText},
    {"disp_def(", Match::Prefix, script::StmtDispText},
    {"disp_lcd(", Match::Prefix, script::StmtDispLcd},
    {"disp_s_def", Match::Prefix, script::StmtNothing},
    {"disp_state", Match::Prefix, script::StmtNothing},
};

bool Matches(const Keyword& k, sv line) {
  switch (k.match) {
    case Match::Prefix: return line.starts_with(k.word);
    case Match::Exact: return line == k.word;
    case Match::Length11: return line.size() == 11 && line.starts_with(k.word);
  }
  return false;
}

// ---- the step ----------------------------------------------------------------------------------

class Step {
 public:
  Step(std::uint16_t ch, const Lines& lines, std::int32_t pc) : ch_(ch), lines_(lines), pc_(pc) {}

  TStepEnd Run() {
    sv line = lines_[static_cast<std::size_t>(pc_)];
    if (line.starts_with("label=") || line == kScriptErrorLabel) return TStepEnd::Next;
    for (sv label : kScriptHandlerLabels)
      if (line == label) return TStepEnd::Next;
    if (line.starts_with("engine=")) {
      const auto v = ParseEngineVersion(line.substr(7));
      return v && *v <= GetScriptEngineVersion() ? TStepEnd::Next : TStepEnd::Fail;
    }
    while (line.starts_with("if")) {
      line.remove_prefix(2);
      const std::size_t open = line.find('('), close = line.find(')');
      if (open == sv::npos || close == sv::npos || close < open) return TStepEnd::Fail;
      const TConditionResult r = EvalCondition(line.substr(open + 1, close - open - 1), ch_);
      if (r == TConditionResult::Fail) return TStepEnd::Fail;
      if (r == TConditionResult::False) return TStepEnd::Next;
      line.remove_prefix(close + 1);
    }
    return Statement(line);
  }

 private:
  TStepEnd Statement(sv line) {
    if (line.starts_with("goto=")) return Goto(line.substr(5));
    if (line.starts_with("gosub=")) return Gosub(line.substr(6));
    if (line.starts_with("break=")) return Break(line.substr(6));
    if (line.starts_with("hook_on")) return script::StmtHookOn(line, ch_);
    if (line.starts_with("hook_off")) return script::StmtHookOff(line, ch_);
    switch (AssignVariable(line, ch_)) {
      case AssignResult::Done: return TStepEnd::Next;
      case AssignResult::Failed: return TStepEnd::Fail;
      case AssignResult::NotAssignment: break;
    }
    for (const Keyword& k : kKeywords) {
      if (!Matches(k, line)) continue;
      if (k.run != nullptr) return k.run(line, ch_);
      return Control(line);
    }
    return TStepEnd::Fail;
  }

  TStepEnd Control(sv line) {
    if (line.starts_with("wait_timer")) {
      const char d = line[10];
      if (d < '1' || d > '5') return TStepEnd::Fail;
      const auto tick = static_cast<std::uint32_t>(TickMs());
      return tick < GetScriptTimer(ch_, static_cast<std::uint8_t>(d - '0')) ? TStepEnd::Stay
                                                                            : TStepEnd::Next;
    }
    if (line == "wait_play")
      return GetChannelPlaybackActive(ch_) != 0 || GetChannelPlaying(ch_) != 0 ? TStepEnd::Stay
                                                                                : TStepEnd::Next;
    if (line == "restart") {
      SetScriptProgramCounter(ch_, 0);
      SetScriptStackDepth(ch_, 0);
      return TStepEnd::Stay;
    }
    if (line == "restore") {
      SetScriptProgramCounter(ch_, GetScriptResumeLine(ch_));
      return TStepEnd::Stay;
    }
    // "return"
    const std::uint8_t depth = GetScriptStackDepth(ch_);
    if (depth == 0 || depth > kStackSize) return TStepEnd::Fail;
    SetScriptStackDepth(ch_, depth - 1);
    SetScriptProgramCounter(ch_, GetScriptReturnAddress(ch_, depth - 1));
    return TStepEnd::Stay;
  }

  TStepEnd Goto(sv target) {
    const std::int32_t to = ResolveTarget(target, lines_, ch_);
    if (to < 0) return TStepEnd::Fail;
    SetScriptProgramCounter(ch_, to);
    return TStepEnd::Stay;
  }
  TStepEnd Gosub(sv target) {
    const std::uint8_t depth = GetScriptStackDepth(ch_);
    if (depth >= kStackSize) return TStepEnd::Fail;
    SetScriptReturnAddress(ch_, depth, pc_ + 1);
    SetScriptStackDepth(ch_, depth + 1);
    return Goto(target);
  }
  TStepEnd Break(sv target) {
    const std::uint8_t depth = GetScriptStackDepth(ch_);
    if (depth == 0) return TStepEnd::Fail;
    const std::int32_t to = ResolveTarget(target, lines_, ch_);
    if (to < 0) return TStepEnd::Fail;
    SetScriptProgramCounter(ch_, to);
    SetScriptStackDepth(ch_, depth - 1);
    return TStepEnd::Stay;
  }

  const std::uint16_t ch_;
  const Lines& lines_;
  const std::int32_t pc_;
};

void FailurePath(std::uint16_t ch, const Lines& lines, std::int32_t pc, bool database) {
  const std::int32_t onError = FindLine(lines, kScriptErrorLabel);
  if (onError >= 0) {
    SetScriptResumeLine(ch, pc);
    SetScriptProgramCounter(ch, database ? onError + 1 : onError);
    return;
  }
  const std::string& line = lines[static_cast<std::size_t>(pc)];
  const std::string message = database
                                  ? DatabaseFailureMessage(ch, pc, line, ScriptDatabaseError(ch))
                                  : UnknownStatementMessage(ch, pc, line);
  SetScriptMessage(ch, message);
  SetScriptRunning(ch, 0);
  SetScriptError(ch, 1);
  ReportEngineEvent(kScriptFailureEvent, ch, database ? 1 : 0, message);
}

}  // namespace

TConditionResult EvalCondition(sv c, std::uint16_t ch) {
  bool any = false;
  for (sv op : kCompareOperators)
    if (c.find(op) != sv::npos) any = true;
  if (!any) return BareCondition(c, ch);
  sv text = c;
  for (std::size_t code = 0; code < kCompareOperators.size(); ++code) {
    const sv op = kCompareOperators[code];
    const std::size_t at = text.find(op);
    if (at == sv::npos) continue;
    std::string left(text.substr(0, at)), right(text.substr(at + op.size()));
    std::int32_t li = 0, ri = 0;
    float lf = 0, rf = 0;
    const OperandType lt = EvalOperand(left, li, lf, ch);
    const OperandType rt = EvalOperand(right, ri, rf, ch);
    const auto cc = static_cast<CompareCode>(code);
    if (lt == rt) {
      if (lt == OperandType::Integer) return FromBool(CompareInt(li, ri, cc));
      if (lt == OperandType::Text) return FromBool(CompareText(left, right, cc));
      if (lt == OperandType::Number) return FromBool(CompareFloat(lf, rf, cc));
    }
    text = text.substr(at + op.size());
  }
  return TConditionResult::Fail;
}

std::string DatabaseFailureMessage(std::uint16_t channel, std::int32_t index, sv line, sv error) {
  const std::string m = "Błąd SQL !!!\r\nKanał=" + std::to_string(channel) +
                        "\r\nPrgCnt=" + std::to_string(index) + "\r\n\"" + std::string(line) +
                        "\"\r\n\"" + std::string(error) + "\"";
  return CutToAnsiBytes(m, 255);
}

void RunProgramStep() {
  const std::uint16_t ch = GetCurrentScriptChannel();
  if (!ValidChannel(ch)) return;
  if (HeldScriptRecordCount(ch) != 0) FlushHeldScriptRecords(ch);
  if (GetScriptRunning(ch) == 0 || GetScriptDebugPause(ch) != 0) return;
  const TScriptLinesRef ref = GetScriptLinesRef(ch);
  if (!ref || ref->empty()) return;
  const Lines& lines = *ref;
  const std::int32_t pc = GetScriptProgramCounter(ch);
  if (pc < 0 || static_cast<std::size_t>(pc) >= lines.size()) {
    SetScriptRunning(ch, 0);
    return;
  }
  if (const std::uint32_t events = GetScriptEvents(ch); events != 0) {
    for (std::uint8_t i = 0; i < kScriptHandlerLabelCount; ++i) {
      const std::uint32_t bit = 1u << i;
      if ((events & bit) == 0) continue;
      ClearScriptEvents(ch, ~bit);
      JumpToLabel(ch, lines, kScriptHandlerLabels[i], i);
      return;
    }
    ClearScriptEvents(ch, kHandlerBits);
  }
  switch (Step(ch, lines, pc).Run()) {
    case TStepEnd::Next: SetScriptProgramCounter(ch, pc + 1); break;
    case TStepEnd::Stay: break;
    case TStepEnd::Fail: FailurePath(ch, lines, pc, false); break;
    case TStepEnd::FailDatabase: FailurePath(ch, lines, pc, true); break;
  }
}

}  // namespace orv
