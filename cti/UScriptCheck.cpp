/*
 * Decides whether script lines are acceptable without carrying out their statements. A line is
 * normalised, labels and engine lines are settled at once, leading conditions are peeled off, and
 * the rest is matched against rows of statement prefixes. Operands are judged in two ways: Typed
 * asks CheckOperand for the kind alone, while Evaluated runs EvalOperand and so depends on what
 * the channel holds at that moment. The verdict on a line can therefore change with channel state,
 * prompt files, the SMS plug-in and the debug setting. CheckOperand calls back into both helpers
 * for nested operands, and a depth guard bounds that recursion.
 */
#include "cti/UScriptCheck.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "cti/UScriptOperand.h"
#include "cti/UScriptProgram.h"
#include "cti/USmsPlugin.h"

namespace orv {
namespace {

using sv = std::string_view;

// A single independent value with no other data published through it, which is why relaxed loads
// and stores are enough.
std::atomic<std::uint8_t> gEngineVersion{kScriptLanguageVersion};

bool EndsWith(sv s, sv p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool OneOf(sv s, std::initializer_list<sv> names) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

// name + one character lo-hi, and nothing else.
bool DigitForm(sv s, sv name, char lo = '0', char hi = '9') {
  // With "timer" and 1 to 5, "timer3" matches, while "timer", "timer6" and "timer33" do not. The
  // size test comes first, so back() is not called on an empty text.
  return s.size() == name.size() + 1 && s.starts_with(name) && s.back() >= lo && s.back() <= hi;
}
// name + one character lo-hi + "=": the value after it.
bool DigitAssign(sv s, sv name, sv& value, char lo = '0', char hi = '9') {
  // The length test covers both indexed reads below. "timer3=5" yields "5"; "timer3=" also matches
  // and yields an empty value, which the caller's operand check has to judge. When there is no
  // match, value is left untouched, and a caller relies on that.
  if (s.size() < name.size() + 2 || !s.starts_with(name)) return false;
  const char d = s[name.size()];
  if (d < lo || d > hi || s[name.size() + 1] != '=') return false;
  value = s.substr(name.size() + 2);
  return true;
}
// name + "{": the braced part (first "{" to the first "}" after it).
bool BracedPart(sv s, sv name, sv& inner) {
  // The brace must follow the name directly, so a longer name that merely begins with this one
  // does not match.
  return s.size() > name.size() && s.starts_with(name) && s[name.size()] == '{' &&
         ExtractBraced(s, inner);
}

// The bit of a "is_event_"/"gl_event_" name, or 0.
std::uint32_t EventBit(sv s, sv prefix) {
  return s.starts_with(prefix) ? LineEventBit(s.substr(prefix.size())) : 0;
}

// A zero bit doubles as "no such event", so the name test and the mask lookup share one source.
bool IsEventName(sv s, sv prefix) { return EventBit(s, prefix) != 0; }

// Gives the kind an operand has by its form. It works on a copy because CheckOperand rewrites its
// argument. The optional value is the check-time one: a literal gives its number, but a variable
// such as "var3" gives 0, so a range test on it judges 0 and not its content.
OperandKind Typed(sv text, std::uint16_t ch, std::int32_t* value = nullptr) {
  std::string t(text);
  std::int32_t iv = 0;
  float fv = 0;
  const OperandKind k = CheckOperand(t, iv, fv, ch);
  if (value) *value = iv;
  return k;
}

// Unlike Typed, this computes the operand from the present state of the channel, again on a copy.
// Use it where the row needs the actual value, such as a prompt name that must exist or a channel
// number that must be in range.
OperandType Evaluated(sv text, std::uint16_t ch, std::int32_t* ivalue = nullptr,
                      std::string* textValue = nullptr) {
  std::string t(text);
  std::int32_t iv = 0;
  float fv = 0;
  const OperandType type = EvalOperand(t, iv, fv, ch);
  if (ivalue) *ivalue = iv;
  if (textValue) *textValue = std::move(t);
  return type;
}

bool EvaluatedInt(sv text, std::uint16_t ch) { return Evaluated(text, ch) == OperandType::Integer; }
bool EvaluatedText(sv text, std::uint16_t ch) { return Evaluated(text, ch) == OperandType::Text; }
// Channels count from 1, so 0 is refused, as is a number above kChannelCount.
bool EvaluatedChannel(sv text, std::uint16_t ch) {
  std::int32_t v = 0;
  return Evaluated(text, ch, &v) == OperandType::Integer && v >= 1 && v <= kChannelCount;
}

std::string TodayYmd() {
  const DateParts p = DecodeDateTime(Now());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
  return buf;
}

// The argument list after a keyword: it must end with ")"; it is cut at the first n - 1 commas
// (a comma inside a quoted text cuts too); the last argument runs to the final ")". False unless
// there are between min and max arguments.
bool Args(sv after, std::size_t min, std::size_t max, std::vector<sv>& out) {
  // The views stored in out point into the caller's line, which has to outlive them. An empty
  // list, ")", still gives one empty argument, so a minimum of 1 does not refuse it; that is left
  // to the caller's operand check.
  out.clear();
  if (after.empty() || after.back() != ')') return false;
  sv body = after.substr(0, after.size() - 1);
  // With a maximum of 2, "a,b,c)" becomes "a" and "b,c": the loop stops one short so that the last
  // argument keeps its commas. With SIZE_MAX, every comma cuts.
  while (out.size() + 1 < max) {
    const std::size_t comma = body.find(',');
    if (comma == sv::npos) break;
    out.push_back(body.substr(0, comma));
    body = body.substr(comma + 1);
  }
  out.push_back(body);
  return out.size() >= min && out.size() <= max;
}

// The name is looked up in the prompts folder without regard to case, and a folder of that name
// does not count. The error_code overload turns a file system error into "not there" instead of an
// exception.
bool PromptExists(const std::string& name) {
  const std::string folder = GetPromptsDir();
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolveNameNoCase(folder, name), ec);
}

// Fail means a row claimed the line and refused it, NoMatch that no row knew it. Check reports
// both with the same message.
enum class Row { NoMatch, Pass, Fail };
Row Decide(bool ok) { return ok ? Row::Pass : Row::Fail; }

// Checks lines of one program for one channel. It refers to the program rather than copying it, so
// the program must outlive the checker and stay unchanged once the label table has been built.
class LineChecker {
 public:
  LineChecker(const std::vector<std::string>& program, std::uint16_t channel)
      : program_(program), ch_(channel) {}

  // message is empty on Pass and filled on Fail. raw is kept beside the normalised copy so that
  // the message can quote the line with its blanks. The view s points into line, which therefore
  // has to stay alive and unmodified to the end.
  CheckResult Check(sv raw, std::int32_t index, std::string& message) {
    message.clear();
    std::string line = LowerAscii(raw);
    if (!NormaliseScriptLine(line)) return CheckResult::Pass;
    sv s = line;
    // Labels have to be settled here, because Statement has no row for "label=" and would report
    // such a line as unknown.
    if (s.starts_with("label=") || s == kScriptErrorLabel ||
        std::find(kScriptHandlerLabels.begin(), kScriptHandlerLabels.end(), s) !=
            kScriptHandlerLabels.end())
      return CheckResult::Pass;
    // "engine=2.1" parses to 0x21 and passes when the engine's version is at least that. A
    // well-formed but higher version gets its own message; a malformed one is reported like an
    // unknown statement.
    if (s.starts_with("engine=")) {
      const auto v = ParseEngineVersion(s.substr(7));
      if (v && *v <= GetScriptEngineVersion()) return CheckResult::Pass;
      message = v ? kEngineVersionText : UnknownStatementMessage(ch_, index, raw);
      return CheckResult::Fail;
    }
    bool ok = true;
    // Conditions may be chained: "if(is_hook)if(is_tel)return" is peeled twice and leaves
    // "return". The first refused condition ends the loop, and the statement behind it is then not
    // looked at.
    while (ok && s.starts_with("if")) {
      s.remove_prefix(2);
      const std::size_t open = s.find('('), close = s.find(')');
      // A ")" before the "(" is refused too, since the length computed from the two positions
      // below would wrap around.
      if (open == sv::npos || close == sv::npos || close < open) {
        ok = false;
        break;
      }
      ok = Condition(s.substr(open + 1, close - open - 1));
      // What remains is either another condition or the statement. A condition with nothing behind
      // it leaves an empty text, which no row matches, so the line fails.
      s.remove_prefix(close + 1);
    }
    if (ok) ok = Statement(s) == Row::Pass;
    if (ok) return CheckResult::Pass;
    message = UnknownStatementMessage(ch_, index, raw);
    return CheckResult::Fail;
  }

 private:
  bool IsLabel(sv name) {
    // Built at the first lookup, so a program without jumps never pays for it. The optional tells
    // "not built yet" from "built, but no labels". Names are stored in lower case and without
    // blanks: "Label = Start" is found as "start".
    if (!labels_) {
      labels_.emplace();
      for (const std::string& l : program_) {
        std::string t = LowerAscii(l);
        std::erase_if(t, IsScriptBlank);
        if (t.starts_with("label=")) labels_->insert(t.substr(6));
      }
    }
    return labels_->count(std::string(name)) != 0;
  }

  bool Condition(sv c) {
    // The first operator of the list that occurs anywhere in the text splits it, so the order of
    // kCompareOperators matters where one operator is part of another.
    for (const sv op : kCompareOperators) {
      const std::size_t at = c.find(op);
      if (at == sv::npos) continue;
      (void)Typed(c.substr(0, at), ch_);
      (void)Typed(c.substr(at + op.size()), ch_);
      // A comparison is accepted for its operator alone. The kinds of both sides are dropped, so
      // an unknown name in a comparison does not fail the line here.
      return true;
    }
    if (OneOf(c, {"is_hook", "is_sp-phone", "is_active", "is_program", "is_flash", "is_tel",
                  "is_revers", "is_play", "is_record", "is_pause", "is_find", "is_sql", "is_cti",
                  "play_autostop"}) ||
        IsEventName(c, "is_event_"))
      return true;
    if (DigitForm(c, "is_pri", '1', '8') || DigitForm(c, "is_bool") || DigitForm(c, "gl_bool"))
      return true;
    sv inner;
    for (const sv name : {"gl_bool", "gl_record", "gl_play", "gl_hook", "gl_sp-phone", "gl_active",
                          "gl_program", "gl_flash", "gl_tel", "isdn_inc", "isdn_isconnect"})
      if (BracedPart(c, name, inner)) return Typed(inner, ch_) == OperandKind::Integer;
    // This branch decides the whole "gl_event_" family: the part before the brace must name a
    // known event and the index must be of integer kind. Anything else is refused without trying
    // the tests below.
    if (c.starts_with("gl_event_")) {
      const std::size_t brace = c.find('{');
      if (brace != sv::npos && IsEventName(c.substr(0, brace), "gl_event_") &&
          ExtractBraced(c, inner))
        return Typed(inner, ch_) == OperandKind::Integer;
      return false;
    }
    // The number follows the name directly and must be a literal: "get_semaphore32" passes,
    // "get_semaphore33" does not. With no number, substr(13) is an empty view, not an error.
    if (c.starts_with("get_semaphore")) {
      std::int32_t n = 0;
      return TryStrToIntStrict(c.substr(13), n) && n >= 1 && n <= 32;
    }
    // "is_file{" is 8 characters long, so at 9 the operand between the braces is empty and the
    // length does not wrap. The operand runs to the last character, so a quoted file name may
    // itself contain "}".
    if (c.starts_with("is_file{"))
      return c.size() >= 9 && c.back() == '}' &&
             Typed(c.substr(8, c.size() - 9), ch_) == OperandKind::Text;
    // The whole text goes to CheckOperand, which knows these names and checks the operand in their
    // braces.
    if (c.starts_with("cti_new_connect") ||
        ((c.starts_with("cti_ext_connect{") || c.starts_with("cti_co_connect{")) && c.back() == '}'))
      return Typed(c, ch_) == OperandKind::Integer;
    return false;
  }

  // The "{index}=value" tail of rows 18, 19, 24, 65-68.
  bool IndexedAssign(sv rest, std::int32_t lo, std::int32_t hi, bool ranged, OperandKind index,
                     sv& value) {
    sv inner;
    // For "{5}=7" with limits 0 to 99, the index is 5 and value becomes "7". value is set only on
    // success, so callers must test the result before using it.
    if (!ExtractBraced(rest, inner)) return false;
    std::int32_t x = 0;
    // The limits count only when ranged is set; call-record fields pass false and accept an
    // integer index of any size. A variable as index is tested with its check-time value 0.
    if (Typed(inner, ch_, &x) != index || (ranged && (x < lo || x > hi))) return false;
    const std::size_t close = rest.find('}');
    // The "=" has to stand right behind the closing brace. The first half of the test keeps the
    // index inside the text when the brace is the last character.
    if (close + 1 >= rest.size() || rest[close + 1] != '=') return false;
    value = rest.substr(rest.find('=') + 1);
    return true;
  }

  // Accepts both "roz_tm=65" for the script's own channel and the form with an index in braces.
  // The value must have exactly the wanted kind, so a number is no substitute for a text.
  Row CallRecordField(sv rest, OperandKind want) {
    sv value;
    if (rest.find('{') != sv::npos) {
      if (!IndexedAssign(rest, 0, 0, false, OperandKind::Integer, value)) return Row::Fail;
    } else if (rest.starts_with("=")) {
      value = rest.substr(1);
    } else {
      return Row::Fail;
    }
    return Decide(Typed(value, ch_) == want);
  }

  // Takes the tail behind the name, brace included. For the 0 to 99 tables "{99}=" is the last
  // index accepted and "{100}=" fails.
  Row GlobalIndexed(sv rest, std::int32_t lo, std::int32_t hi, OperandKind want) {
    sv value;
    if (!rest.starts_with("{") || !IndexedAssign(rest, lo, hi, true, OperandKind::Integer, value))
      return Row::Fail;
    return Decide(Typed(value, ch_) == want);
  }

  // The first argument must be something that can be changed: "inc(var1)" and "dec(gl_var{12},3)"
  // pass, a literal does not. The "stoper" names are accepted for dec only. The second argument is
  // optional.
  Row IncDec(sv after, bool dec) {
    std::vector<sv> a;
    if (!Args(after, 1, 2, a)) return Row::Fail;
    const sv t = a[0];
    sv inner;
    const bool target = DigitForm(t, "var") || DigitForm(t, "gl_var") ||
                        (BracedPart(t, "gl_var", inner) && Typed(inner, ch_) == OperandKind::Integer) ||
                        (dec && DigitForm(t, "stoper", '1', '5'));
    if (!target) return Row::Fail;
    return Decide(a.size() == 1 || Typed(a[1], ch_) == OperandKind::Integer);
  }

  // Replaces each braced operand by its check-time value until no "{" is left; the SQL text around
  // them is not examined. "{var1}" becomes "0" and "{str1}" an empty text.
  Row SqlStatement(sv rest) {
    std::string t(rest);
    for (;;) {
      const std::size_t open = t.find('{');
      if (open == std::string::npos) return Row::Pass;
      const std::size_t close = t.find('}');
      if (close == std::string::npos || close < open) return Row::Fail;
      std::string inner = t.substr(open + 1, close - open - 1);
      std::int32_t iv = 0;
      float fv = 0;
      const OperandKind k = CheckOperand(inner, iv, fv, ch_);
      if (k == OperandKind::Invalid) return Row::Fail;
      const std::string value = k == OperandKind::Integer  ? std::to_string(iv)
                                : k == OperandKind::Number ? FormatScriptFloat(fv)
                                                           : inner;
      // The inserted value cannot contain "}", because the operand ended at the first one. Each
      // round thus removes one "}", so the loop ends even when a quoted text brings in a new "{".
      t.replace(open, close - open + 1, value);
    }
  }

  // Rows are tried from top to bottom and the first that matches decides. Many test only a prefix
  // and ignore what follows, so a new row whose name begins like an existing one has to stand
  // above it. The numbers beside the rows are labels and do not affect the order.
  Row Statement(sv s) {
    std::vector<sv> a;
    sv v;
    // 1, 2
    for (const sv k : {"goto=", "gosub="}) {
      if (!s.starts_with(k)) continue;
      const sv target = s.substr(k.size());
      // For "goto=str3" only the form is checked, since the text may change before the jump runs.
      // A written-out target must be a label of this program.
      return Decide(DigitForm(target, "str") || IsLabel(target));
    }
    if (s.starts_with("break=")) {
      sv target = s.substr(6);
      std::string content;
      if (DigitForm(target, "str")) {
        // Here the present content of the variable is looked up, so "break=str3" passes only if
        // str3 names a label at the time of the check. content is declared outside this block
        // because target goes on pointing into it.
        content = GetScriptStr(ch_, static_cast<std::uint8_t>(target.back() - '0'));
        target = content;
      }
      return Decide(IsLabel(target));
    }
    // 3
    if (s.starts_with("hook_on") || s.starts_with("hook_off")) return Row::Pass;
    // 4
    if (DigitAssign(s, "timer", v, '1', '5')) return Decide(EvaluatedInt(v, ch_));
    // 5
    if (s.starts_with("play_on(")) {
      const sv after = s.substr(8);
      // The length test refuses "play_on()", for which Args alone would deliver one empty
      // argument.
      if (after.size() < 2 || !Args(after, 1, 2, a)) return Row::Fail;
      std::string file;
      // The name is evaluated, so "play_on(str3)" needs str3 to hold the name of an existing
      // prompt already when the line is checked.
      if (Evaluated(a[0], ch_, nullptr, &file) != OperandType::Text || !PromptExists(file))
        return Row::Fail;
      return Decide(a.size() == 1 || EvaluatedChannel(a[1], ch_));
    }
    // 6
    if (s.starts_with("play_link(")) {
      if (!Args(s.substr(10), 1, SIZE_MAX, a)) return Row::Fail;
      for (const sv f : a) {
        std::string file;
        if (Evaluated(f, ch_, nullptr, &file) != OperandType::Text) return Row::Fail;
        // An empty name is passed over, unlike in "play_on(", so a list may include a text
        // variable that is still empty.
        if (!file.empty() && !PromptExists(file)) return Row::Fail;
      }
      return Row::Pass;
    }
    // 7, 8, 9
    if (s.starts_with("play_str("))
      return Decide(Args(s.substr(9), 1, 2, a) && Typed(a[0], ch_) == OperandKind::Text &&
                    (a.size() == 1 || Typed(a[1], ch_) == OperandKind::Text));
    if (s.starts_with("play_bin("))
      return Decide(Args(s.substr(9), 1, 2, a) && Typed(a[0], ch_) == OperandKind::Integer &&
                    (a.size() == 1 || Typed(a[1], ch_) == OperandKind::Text));
    // The result must be of type Number; an Integer result is refused.
    if (s.starts_with("play_curr("))
      return Decide(Args(s.substr(10), 1, 1, a) && Evaluated(a[0], ch_) == OperandType::Number);
    // 10
    if (s.starts_with("play_off")) {
      // Either nothing follows the name, or one channel in parentheses that evaluates to a valid
      // number.
      const sv rest = s.substr(8);
      if (rest.empty()) return Row::Pass;
      return Decide(rest.starts_with("(") && Args(rest.substr(1), 1, 1, a) &&
                    EvaluatedChannel(a[0], ch_));
    }
    // 11, 12
    if (OneOf(s, {"record_on", "record_break", "record_clear", "rec_pause_on", "rec_pause_off",
                  "clr_dtmf", "clr_clip", "clr_analog_info"}))
      return Row::Pass;
    // Only the beginning counts for these two, so whatever follows the name is accepted. The names
    // in the list above must match the whole line.
    if (s.starts_with("record_off") || s.starts_with("gl_clr_dtmf")) return Row::Pass;
    // 13, 14
    if (s.starts_with("dial_sys("))
      return Decide(Args(s.substr(9), 1, 1, a) && Typed(a[0], ch_) == OperandKind::Integer);
    for (const sv k : {"dial_num(", "dial_dtmf("})
      if (s.starts_with(k))
        return Decide(Args(s.substr(k.size()), 1, 1, a) && Typed(a[0], ch_) == OperandKind::Text);
    // 15, 16
    if (DigitForm(s, "wait_timer", '1', '5')) return Row::Pass;
    if (OneOf(s, {"wait_play", "restart", "restore", "return"})) return Row::Pass;
    // 17
    for (const sv k : {"roz_outb", "roz_out", "roz_inb", "roz_in", "roz_kom(", "roz_kom+mail("})
      if (s.starts_with(k)) return Row::Pass;
    // 18, 19
    for (const sv k : {"roz_nr", "roz_ab", "roz_ko", "roz_nt"})
      if (s.starts_with(k)) return CallRecordField(s.substr(k.size()), OperandKind::Text);
    if (s.starts_with("roz_tm")) return CallRecordField(s.substr(6), OperandKind::Integer);
    // 20, 21, 22
    if (DigitForm(s, "clr_stoper", '1', '5')) return Row::Pass;
    if (s.starts_with("clr_semaphore")) {
      std::int32_t n = 0;
      return Decide(TryStrToIntStrict(s.substr(13), n) && n >= 1 && n <= 32);
    }
    if (s == "init_semaphore") return Row::Pass;
    // 23, 24
    if (s.starts_with("play_autostop=")) v = s.substr(14);
    // The value of "play_autostop=" was stored in v just before. It survives the DigitAssign calls
    // here because they leave v alone when they do not match.
    if (DigitAssign(s, "is_bool", v) || s.starts_with("play_autostop=") ||
        DigitAssign(s, "gl_bool", v)) {
      std::int32_t x = 0;
      // A literal must be 0 or 1. A variable passes as well, because its check-time value is 0.
      return Decide(Typed(v, ch_, &x) == OperandKind::Integer && (x == 0 || x == 1));
    }
    if (s.starts_with("gl_bool{")) {
      std::int32_t x = 0;
      // The tail begins at the brace, hence 7 and not 8. IndexedAssign has to come first in the
      // chain, since it sets the v that Typed then reads.
      return Decide(IndexedAssign(s.substr(7), 0, 99, true, OperandKind::Integer, v) &&
                    Typed(v, ch_, &x) == OperandKind::Integer && (x == 0 || x == 1));
    }
    // 25, 26
    if (DigitAssign(s, "var", v) || DigitAssign(s, "gl_var", v))
      return Decide(Typed(v, ch_) == OperandKind::Integer);
    if (DigitAssign(s, "float", v)) return Decide(Typed(v, ch_) == OperandKind::Number);
    // 27
    if (s.starts_with("email_s_auth=")) return Decide(OneOf(s.substr(13), {"true", "false"}));
    // 28
    if (DigitAssign(s, "str", v) || DigitAssign(s, "gl_str", v) || DigitAssign(s, "gl_date", v))
      return Decide(Typed(v, ch_) == OperandKind::Text);
    // 29, 30
    for (const sv k : {"email_r_mail2=", "email_r_mail3="})
      if (s.starts_with(k)) return Decide(EvaluatedText(s.substr(k.size()), ch_));
    // The "=" belongs to each prefix, so "email_r_mail=" does not catch a line for
    // "email_r_mail1=". These rows check the kind alone, while the two addresses above are
    // evaluated.
    for (const sv k : {"email_r_mail=", "email_r_mail1=", "email_r_subj=", "email_r_body=",
                       "email_r_atta=", "email_s_mail=", "email_s_name=", "email_s_user=",
                       "email_s_pass=", "email_s_host="})
      if (s.starts_with(k)) return Decide(Typed(s.substr(k.size()), ch_) == OperandKind::Text);
    if (s.starts_with("email_s_port="))
      return Decide(Typed(s.substr(13), ch_) == OperandKind::Integer);
    // 31, 32
    if (s.starts_with("inc(")) return IncDec(s.substr(4), false);
    if (s.starts_with("dec(")) return IncDec(s.substr(4), true);
    // 33, 34, 35
    if (s.starts_with("save_str("))
      return Decide(Args(s.substr(9), 2, 2, a) && Typed(a[0], ch_) == OperandKind::Text &&
                    Typed(a[1], ch_) == OperandKind::Text);
    // The second argument receives the text, so it must be one of the "str" variables; a literal
    // or a "gl_str" name is refused.
    if (s.starts_with("load_str("))
      return Decide(Args(s.substr(9), 2, 2, a) && Typed(a[0], ch_) == OperandKind::Text &&
                    DigitForm(a[1], "str"));
    if (s.starts_with("file_delete("))
      return Decide(Args(s.substr(12), 1, 1, a) && Typed(a[0], ch_) == OperandKind::Text);
    // 36, 37
    if (s.starts_with("iocontrol1($")) {
      // Exactly two characters and the ")" may follow the "$". For "iocontrol1($3a)" rest is
      // "3a)", and the operand is taken from position 11 so that it keeps its sign: "$3a".
      const sv rest = s.substr(12);
      return Decide(rest.size() == 3 && rest.back() == ')' &&
                    Typed(s.substr(11, 3), ch_) == OperandKind::Integer);
    }
    if (OneOf(s, {"clr_level_max", "clr_level_mid"})) return Row::Pass;
    // 38
    if (s.starts_with("sms_out(")) {
      // Without a plug-in that can be bound the statement fails, however correct its arguments
      // are.
      if (!BindSmsPlugin()) return Row::Fail;
      return Decide(Args(s.substr(8), 4, 4, a) && EvaluatedInt(a[0], ch_) &&
                    EvaluatedText(a[1], ch_) && EvaluatedText(a[2], ch_) &&
                    EvaluatedText(a[3], ch_));
    }
    // 39-43
    for (const sv k : {"cti_ext_on(", "cti_ext_off("})
      if (s.starts_with(k))
        return Decide(Args(s.substr(k.size()), 1, 1, a) && EvaluatedText(a[0], ch_));
    if (s.starts_with("cti_ext_dial("))
      return Decide(Args(s.substr(13), 2, 2, a) && EvaluatedText(a[0], ch_) &&
                    EvaluatedText(a[1], ch_));
    if (s.starts_with("cti_ext_exec("))
      return Decide(Args(s.substr(13), 3, 3, a) && EvaluatedText(a[0], ch_) &&
                    EvaluatedText(a[1], ch_) && EvaluatedInt(a[2], ch_));
    if (s.starts_with("dyn_grp_ab("))
      return Decide(Args(s.substr(11), 4, 4, a) && EvaluatedText(a[0], ch_) &&
                    EvaluatedText(a[1], ch_) && EvaluatedInt(a[2], ch_) && EvaluatedInt(a[3], ch_));
    // The first argument is changed in place and must therefore be a "str" variable; the other two
    // are evaluated.
    if (s.starts_with("str_del("))
      return Decide(Args(s.substr(8), 3, 3, a) && DigitForm(a[0], "str") &&
                    EvaluatedInt(a[1], ch_) && EvaluatedInt(a[2], ch_));
    // 44, 45, 46, 47
    for (const sv k : {"def_crm_login", "def_crm_logout", "def_crm_relog", "def_crm_tmplog",
                       "sql_connect", "sql_close", "sql_first", "sql_next", "sql_prior", "sql_last"})
      if (s.starts_with(k)) return Row::Pass;
    for (const sv k : {"sql_create_db('", "sql_select_db('", "sql_drop_db('"})
      if (s.starts_with(k)) {
        // One character less is skipped so that the opening quote stays in rest. The shortest
        // accepted tail is "'x')" with 4 characters; an empty name gives "'')" with 3 and is
        // refused.
        const sv rest = s.substr(k.size() - 1);  // from the opening quote
        return Decide(rest.size() >= 4 && EndsWith(rest, "')"));
      }
    for (const sv k : {"sql_quwery:", "sql_query:"})
      if (s.starts_with(k)) return SqlStatement(s.substr(k.size()));
    // 48-53
    if (s.starts_with("dsp_dtmf_reset")) return Row::Pass;
    for (const sv k : {"dsp_dtmf_t_hold=", "dsp_dtmf_r_twist=", "dsp_dtmf_n_twist=",
                       "dsp_dtmf_peak_r=", "dsp_dtmf_peak_c=", "dsp_dtmf_tot_en=",
                       "dsp_dtmf_drange=", "dsp_dtmf_vrange=", "dsp_dtmf_dthresh=",
                       "dsp_dtmf_vthresh="})
      if (s.starts_with(k)) return Decide(Evaluated(s.substr(k.size()), ch_) == OperandType::Number);
    for (const sv k : {"dsp_dtmf_mode=", "dsp_dtmf_sdigi="})
      if (s.starts_with(k)) return Decide(EvaluatedInt(s.substr(k.size()), ch_));
    if (s.starts_with("crm_clear")) return Row::Pass;
    for (const sv k : {"crm_port=", "crm_numer="})
      if (s.starts_with(k)) return Decide(EvaluatedText(s.substr(k.size()), ch_));
    for (const sv k : {"crm_dir=", "crm_on_ring=", "crm_on_hook=", "crm_on_conn=", "crm_lecturer="})
      if (s.starts_with(k)) return Decide(EvaluatedInt(s.substr(k.size()), ch_));
    // 54-60
    if (s == "clr_event") return Row::Pass;
    if (s.starts_with("gl_clr_event")) return Row::Pass;
    if (s.starts_with("send_event("))
      return Decide(Args(s.substr(11), 2, 2, a) && EvaluatedText(a[0], ch_) &&
                    EvaluatedText(a[1], ch_));
    if (s == "sign_rst") return Row::Pass;
    if (s.starts_with("sign_ext_rec("))
      return Decide(Args(s.substr(13), 1, 1, a) && EvaluatedText(a[0], ch_));
    if (s.starts_with("sign_chan_rec("))
      return Decide(Args(s.substr(14), 1, 1, a) && EvaluatedInt(a[0], ch_));
    if (s.starts_with("morvel("))
      return Decide(Args(s.substr(7), 5, 5, a) && EvaluatedText(a[0], ch_) &&
                    EvaluatedInt(a[1], ch_) && EvaluatedText(a[2], ch_) &&
                    EvaluatedText(a[3], ch_) && EvaluatedInt(a[4], ch_));
    // 61, 62
    for (const sv k : {"logprint(", "debugprint("})
      if (s.starts_with(k)) {
        // With script debugging off the arguments are not looked at, so a line that passes now can
        // fail once debugging is on.
        if (GetScriptDebug() == 0) return Row::Pass;
        return Decide(Args(s.substr(k.size()), 1, 1, a) &&
                      Typed(a[0], ch_) != OperandKind::Invalid);
      }
    if (s.starts_with("info("))
      return Decide(Args(s.substr(5), 1, 1, a) && Typed(a[0], ch_) != OperandKind::Invalid);
    // 63, 64
    for (const sv k : {"tt9_ext=", "tt9_con="})
      if (s.starts_with(k)) return Decide(Typed(s.substr(k.size()), ch_) == OperandKind::Text);
    if (s.starts_with("tt9_koj=")) return Decide(Typed(s.substr(8), ch_) == OperandKind::Integer);
    // 65-68: every other line beginning with these names is decided here.
    if (s.starts_with("gl_lecturer"))
      return GlobalIndexed(s.substr(11), 1, 255, OperandKind::Integer);
    // The single-digit forms such as "gl_date3=" were matched further up. What still arrives here
    // must be the indexed form, or it fails.
    if (s.starts_with("gl_date")) return GlobalIndexed(s.substr(7), 0, 99, OperandKind::Text);
    if (s.starts_with("gl_str")) return GlobalIndexed(s.substr(6), 0, 99, OperandKind::Text);
    if (s.starts_with("gl_var")) return GlobalIndexed(s.substr(6), 0, 99, OperandKind::Integer);
    return Row::NoMatch;
  }

  const std::vector<std::string>& program_;
  const std::uint16_t ch_;
  std::optional<std::unordered_set<std::string>> labels_;
};

}  // namespace

// Returns the kind of an operand and its check-time value. ivalue and fvalue start at 0; ivalue
// gets a real value only for number literals, clock names and "gl_event_" tests. op changes only
// for texts: a literal loses its quotes, "date" becomes today's digits and other texts are
// emptied. On Invalid, op is as it was given.
OperandKind CheckOperand(std::string& op, std::int32_t& ivalue, float& fvalue,
                         std::uint16_t ch) {
  ivalue = 0;
  fvalue = 0;
  // An operand in braces re-enters this function through Typed. The guard must be a named object
  // that lives until the return, or the depth would not cover the nested calls.
  const OperandDepthGuard depth;
  if (!depth.Ok()) return OperandKind::Invalid;
  // The copy also keeps the views taken below valid, because op itself may be cleared or replaced.
  const std::string s = op;  // the operand as given; `op` is what the caller gets back
  sv inner;
  const auto typedInt = [&](sv part) { return Typed(part, ch) == OperandKind::Integer; };
  const auto evalInt = [&](sv part) { return EvaluatedInt(part, ch); };
  // The content of a text variable is not read at check time; the caller gets an empty text and
  // the kind.
  const auto text = [&] {
    op.clear();
    return OperandKind::Text;
  };

  if (DigitForm(s, "timer", '1', '5') || DigitForm(s, "stoper", '1', '5')) return OperandKind::Integer;
  if (OneOf(s, {"chanel", "dtmf_cnt", "ring", "intercom", "sp-phone", "auto-answer", "auto-dial",
                "fwd-dnd", "conf", "message"}))
    return OperandKind::Integer;
  // Line keys 1 to 24, as the evaluator reads them.
  if (s.size() == 4 && s.starts_with("co") && IsDigit(s[2]) && IsDigit(s[3])) {
    // "co01" to "co24" are accepted here; "co00" and "co25" fall through to the tests below.
    const int key = (s[2] - '0') * 10 + (s[3] - '0');
    if (key >= 1 && key <= 24) return OperandKind::Integer;
  }
  if (OneOf(s, {"hour", "minute", "time", "year", "month", "day", "day_of_week"})) {
    // EvalOperand may rewrite the text it is given, hence the copy. The clock value goes straight
    // to ivalue, while the local float keeps fvalue at 0.
    std::string t = s;
    float f = 0;
    (void)EvalOperand(t, ivalue, f, ch);
    return OperandKind::Integer;
  }
  if (OneOf(s, {"level_rec", "level_max", "level_mid", "cti_con_type", "cti_con_time",
                "cti_con_dir", "cti_con_id", "played", "tt9_koj", "peerport", "peeropen",
                "sql_fieldscount", "sql_rowscount"}))
    return OperandKind::Integer;
  if (DigitForm(s, "var") || s.starts_with("result") || DigitForm(s, "gl_var") ||
      (BracedPart(s, "gl_var", inner) && typedInt(inner)))
    return OperandKind::Integer;
  if (OneOf(s, {"case_inf0", "case_inf1"})) return OperandKind::Integer;
  for (const sv name : {"gl_case_inf0", "gl_case_inf1", "gl_lecturer", "sql_field_var"})
    if (BracedPart(s, name, inner) && typedInt(inner)) return OperandKind::Integer;
  if (BracedPart(s, "sql_field_float", inner) && typedInt(inner)) return OperandKind::Number;
  for (const sv name : {"line_state", "port_state"})
    if (s == name || (BracedPart(s, name, inner) && typedInt(inner))) return OperandKind::Integer;
  // "gl_co" is decided here for good. The two characters after it must be digits other than "00",
  // so this form accepts 01 to 99, not just the 24 keys above.
  if (s.starts_with("gl_co")) {
    const sv nn = sv(s).substr(5, 2);
    if (nn.size() == 2 && IsDigit(nn[0]) && IsDigit(nn[1]) && nn != "00") return OperandKind::Integer;
    return OperandKind::Invalid;
  }
  for (const sv name : {"cti_ext_state{", "cti_co_state{"})
    if (s.starts_with(name)) {
      if (s.size() < name.size() + 1 || s.back() != '}') return OperandKind::Invalid;
      // The operand runs to the final brace and not to the first, so nesting works:
      // "cti_ext_state{gl_str{3}}" hands on "gl_str{3}", which is a text.
      const sv part = sv(s).substr(name.size(), s.size() - name.size() - 1);
      return Typed(part, ch) == OperandKind::Text ? OperandKind::Integer : OperandKind::Invalid;
    }
  if (OneOf(s, {"is_hook", "is_sp-phone", "is_active", "is_program", "is_flash", "is_tel",
                "is_revers", "is_play", "is_record", "is_pause", "is_find", "is_sql", "is_cti"}) ||
      IsEventName(s, "is_event_"))
    return OperandKind::Integer;
  if (DigitForm(s, "is_pri", '1', '8') || DigitForm(s, "is_bool") || s == "play_autostop" ||
      DigitForm(s, "gl_bool") || s == "email_s_auth")
    return OperandKind::Integer;
  // The index is evaluated here, while the same names used directly as a condition only have their
  // index kind checked.
  for (const sv name : {"gl_record", "gl_play", "gl_hook", "gl_sp-phone", "gl_active",
                        "gl_program", "gl_flash", "gl_tel", "gl_bool"})
    if (BracedPart(s, name, inner) && evalInt(inner)) return OperandKind::Integer;
  if (s.starts_with("gl_event_")) {
    const std::size_t brace = s.find('{');
    const std::uint32_t bit = brace == std::string::npos ? 0 : EventBit(sv(s).substr(0, brace), "gl_event_");
    std::int32_t x = 0;
    // The range is tested before the cast to 16 bits, so a large number cannot wrap round to a
    // valid channel. ivalue then tells whether the event is set at this moment, as 1 or 0.
    if (bit != 0 && ExtractBraced(s, inner) &&
        Evaluated(inner, ch, &x) == OperandType::Integer && x >= 1 && x <= kChannelCount) {
      ivalue = (GetChannelLineEvents(static_cast<std::uint16_t>(x)) & bit) ? 1 : 0;
      return OperandKind::Integer;
    }
  }
  for (const sv name : {"isdn_inc", "isdn_isconnect"})
    if (BracedPart(s, name, inner) && evalInt(inner)) return OperandKind::Integer;
  if (s.starts_with("cti_new_connect")) return OperandKind::Integer;
  for (const sv name : {"cti_ext_connect{", "cti_co_connect{"})
    if (s.starts_with(name)) {
      if (s.size() < name.size() + 1 || s.back() != '}') return OperandKind::Invalid;
      const sv part = sv(s).substr(name.size(), s.size() - name.size() - 1);
      return Typed(part, ch) == OperandKind::Text ? OperandKind::Integer : OperandKind::Invalid;
    }
  if (s == "lcd" || s == "dtmf" || (BracedPart(s, "dtmf", inner) && evalInt(inner)) ||
      s == "clip" || (BracedPart(s, "clip", inner) && typedInt(inner)) || s == "to_dial")
    return text();
  if (DigitForm(s, "str") || DigitForm(s, "gl_str") ||
      (BracedPart(s, "gl_str", inner) && evalInt(inner)) || DigitForm(s, "gl_date") ||
      (BracedPart(s, "gl_date", inner) && evalInt(inner)))
    return text();
  if (s == "date") {
    op = TodayYmd();
    return OperandKind::Text;
  }
  if (OneOf(s, {"email_r_mail", "email_r_subj", "email_r_body", "email_r_atta", "email_s_mail",
                "email_s_name", "email_s_user", "email_s_pass", "email_s_host", "tt9_ext",
                "tt9_con", "cti_con_ext1", "cti_con_ext2", "cti_con_co1", "cti_con_co2",
                "cti_ext_numb", "cti_ext_ddi", "peerip", "peerkey", "peerlogin"}))
    return text();
  if (s.starts_with("peergroupnum") || s.starts_with("peergroupuse")) return text();
  for (const sv name : {"isdn_called", "isdn_calling", "isdn_connected", "sql_field_str",
                        "gl_peerkey"})
    if (BracedPart(s, name, inner) && evalInt(inner)) return text();
  // Only the outer quotes are removed; any between them stay. A lone quote is both front and back,
  // and gives an empty text.
  if (!s.empty() && s.front() == '\'' && s.back() == '\'') {
    op = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
    return OperandKind::Text;
  }
  std::int32_t constant = 0;
  if (ScriptConstant(s, constant)) return OperandKind::Integer;  // its check-time value is 0
  if (DigitForm(s, "float")) return OperandKind::Number;
  // Literals come last, when no name has matched. This is the only place where fvalue can get a
  // value other than 0.
  switch (ParseNumber(s, ivalue, fvalue)) {
    case OperandType::Integer: return OperandKind::Integer;
    case OperandType::Number: return OperandKind::Number;
    default: return OperandKind::Invalid;
  }
}

// Counts Windows-1250 bytes, of which each character takes one, so a cut cannot split a letter
// that has two bytes in UTF-8: "Kanał=" counts as 6, not 7. A text that fits is returned as it
// came, without a conversion there and back.
std::string CutToAnsiBytes(std::string_view text, std::size_t bytes) {
  std::string ansi = ToAnsi(text);
  if (ansi.size() <= bytes) return std::string(text);
  ansi.resize(bytes);
  return FromAnsi(ansi);
}

std::string UnknownStatementMessage(std::uint16_t channel, std::int32_t index,
                                    std::string_view line) {
  // The line stands last, so when the message exceeds 255 bytes its end is lost first, before the
  // channel and the step index.
  const std::string m = std::string(kUnknownStatementText) + "\r\nKanał=" +
                        std::to_string(channel) + "\r\nPrgCnt=" + std::to_string(index) +
                        "\r\n\"" + LowerAscii(line) + "\"";
  return CutToAnsiBytes(m, 255);
}

std::optional<std::uint8_t> ParseEngineVersion(std::string_view text) {
  // Only the shape is refused: three characters with a dot in the middle.
  if (text.size() != 3 || text[1] != '.') return std::nullopt;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A character that is no hexadecimal digit counts as 0 and does not make the version invalid.
    return 0;
  };
  // Each digit fills four bits: "2.1" gives 2 * 16 + 1 = 33, and the highest, "f.f", gives 255,
  // which still fits the byte.
  return static_cast<std::uint8_t>(hex(text[0]) * 16 + hex(text[2]));
}

std::uint8_t GetScriptEngineVersion() { return gEngineVersion.load(std::memory_order_relaxed); }
void SetScriptEngineVersion(std::uint8_t version) {
  gEngineVersion.store(version, std::memory_order_relaxed);
}

// Builds a new checker for each call, so a line with a jump collects the labels of the whole
// program again. To check many lines, CheckProgramLines is the cheaper way.
CheckResult CheckProgramLine(std::string_view line, const std::vector<std::string>& program,
                             std::uint16_t channel, std::int32_t index, std::string& message) {
  LineChecker checker(program, channel);
  return checker.Check(line, index, message);
}

// Stops at the first line that fails and returns it as written, with its message; later lines are
// not checked. The index in the message counts from 0. An empty program, or one without failures,
// returns the default result.
TProgramCheck CheckProgramLines(const std::vector<std::string>& program, std::uint16_t channel) {
  TProgramCheck r;
  LineChecker checker(program, channel);  // its label table serves every line
  for (std::size_t i = 0; i < program.size(); ++i) {
    std::string message;
    if (checker.Check(program[i], static_cast<std::int32_t>(i), message) == CheckResult::Fail) {
      r.Result = CheckResult::Fail;
      r.Line = program[i];
      r.Message = std::move(message);
      return r;
    }
  }
  return r;
}

}  // namespace orv
