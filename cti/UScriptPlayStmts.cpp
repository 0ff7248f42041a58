// The recording and playback statements of the channel scripts.
#include <cmath>
#include <filesystem>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "cti/UScriptChannelOps.h"
#include "cti/UScriptStatements.h"

namespace orv::script {
namespace {

using sv = std::string_view;

bool ValidCh(std::int32_t c) { return c >= 1 && c <= kChannelCount; }

bool PromptExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(GetPromptsDir() + name, ec);
}

// Plays the channel's built prompt file when it was built.
TStepEnd PlayBuilt(std::uint16_t ch, bool built) {
  const TScriptChannelOps& ops = ScriptChannelOps();
  if (built && ops.PlayOn != nullptr && ops.PromptBuildFileName != nullptr)
    ops.PlayOn(ch, ops.PromptBuildFileName(ch));
  return TStepEnd::Next;
}

void Call(void (*f)(std::uint16_t), std::uint16_t ch) {
  if (f != nullptr) f(ch);
}

}  // namespace

TStepEnd StmtPlayOn(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "play_on(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 2);
  std::int32_t target = ch;
  if (a.size() == 2 && (!EvalInt(a[1], ch, target) || !ValidCh(target))) return TStepEnd::Fail;
  std::string name;
  if (!EvalText(a[0], ch, name) || !PromptExists(name)) return TStepEnd::Fail;
  if (const auto f = ScriptChannelOps().PlayOn)
    f(static_cast<std::uint16_t>(target), GetPromptsDir() + name);
  return TStepEnd::Next;
}

TStepEnd StmtPlayLink(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "play_link(", args)) return TStepEnd::Fail;
  const TScriptChannelOps& ops = ScriptChannelOps();
  bool built = ops.CreateEmptyPromptFile != nullptr && ops.CreateEmptyPromptFile(ch);
  std::string name;
  for (sv op : SplitArgs(args, 0)) {
    if (!EvalText(op, ch, name)) return TStepEnd::Fail;
    if (name.empty()) continue;
    if (!PromptExists(name)) return TStepEnd::Fail;
    built = built && ops.AppendPromptFile != nullptr && ops.AppendPromptFile(name, ch);
  }
  return PlayBuilt(ch, built);
}

TStepEnd StmtPlayStr(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "play_str(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 2);
  std::string text, suffix;
  if (!EvalText(a[0], ch, text) || (a.size() == 2 && !EvalText(a[1], ch, suffix)))
    return TStepEnd::Fail;
  const auto build = ScriptChannelOps().BuildCharPromptFile;
  return PlayBuilt(ch, build != nullptr && build(text, ch, suffix));
}

TStepEnd StmtPlayBin(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "play_bin(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 2);
  std::int32_t number = 0;
  std::string suffix;
  if (!EvalInt(a[0], ch, number) || (a.size() == 2 && !EvalText(a[1], ch, suffix)))
    return TStepEnd::Fail;
  const auto build = ScriptChannelOps().BuildNumberPromptFile;
  return PlayBuilt(ch, build != nullptr && build(number, ch, suffix));
}

// The amount as the money fields hold it: value x 10,000, rounded to the nearest integer.
static std::int64_t ScriptAmount(float value) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(value) * 10000.0));
}

TStepEnd StmtPlayCurr(sv line, std::uint16_t ch) {
  sv args;
  float value = 0;
  if (!ArgsOf(line, "play_curr(", args) || !EvalFloat(args, ch, value) || !std::isfinite(value) ||
      std::fabs(value) > 9.0e14f)
    return TStepEnd::Fail;
  const auto build = ScriptChannelOps().BuildAmountPromptFile;
  return PlayBuilt(ch, build != nullptr && build(ScriptAmount(value), ch));
}

TStepEnd StmtPlayOff(sv line, std::uint16_t ch) {
  const sv rest = line.substr(8);
  std::int32_t target = ch;
  if (!rest.empty()) {
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')' ||
        !EvalInt(rest.substr(1, rest.size() - 2), ch, target) || !ValidCh(target))
      return TStepEnd::Fail;
  }
  Call(ScriptChannelOps().PlayOff, static_cast<std::uint16_t>(target));
  return TStepEnd::Next;
}

TStepEnd StmtRecordOn(sv, std::uint16_t ch) {
  Call(ScriptChannelOps().RecOn, ch);
  return TStepEnd::Next;
}
TStepEnd StmtRecordOff(sv line, std::uint16_t ch) {
  const TScriptChannelOps& ops = ScriptChannelOps();
  if (line.find("+mail", 10) != sv::npos) {
    TScriptEmail email{};
    (void)ReadScriptEmail(ch, email);
    if (ops.RecOffWithInfo != nullptr) ops.RecOffWithInfo(ch, email, 1);
  } else {
    Call(ops.RecOff, ch);
  }
  return TStepEnd::Next;
}
TStepEnd StmtRecordBreak(sv, std::uint16_t ch) {
  Call(ScriptChannelOps().RecBreak, ch);
  return TStepEnd::Next;
}
TStepEnd StmtRecordClear(sv, std::uint16_t ch) {
  Call(ScriptChannelOps().RecClear, ch);
  return TStepEnd::Next;
}
TStepEnd StmtRecPauseOn(sv, std::uint16_t ch) {
  SetChannelRecPaused(ch, 1);
  return TStepEnd::Next;
}
TStepEnd StmtRecPauseOff(sv, std::uint16_t ch) {
  SetChannelRecPaused(ch, 0);
  return TStepEnd::Next;
}
TStepEnd StmtSignRst(sv, std::uint16_t) { return TStepEnd::Next; }
TStepEnd StmtSignExtRec(sv line, std::uint16_t ch) {
  sv args;
  std::string number;
  if (!ArgsOf(line, "sign_ext_rec(", args) || !EvalText(args, ch, number)) return TStepEnd::Fail;
  (void)AddNumberRecordRequest(number, 1);
  return TStepEnd::Next;
}
TStepEnd StmtSignChanRec(sv line, std::uint16_t ch) {
  sv args;
  std::int32_t channel = 0;
  if (!ArgsOf(line, "sign_chan_rec(", args) || !EvalInt(args, ch, channel)) return TStepEnd::Fail;
  // The request takes the channel as a byte; channel 256 stays 256.
  const auto c = static_cast<std::uint16_t>(channel == kChannelCount ? channel : channel & 0xFF);
  (void)AddChannelRecordRequest(c, 1);
  return TStepEnd::Next;
}

}  // namespace orv::script
