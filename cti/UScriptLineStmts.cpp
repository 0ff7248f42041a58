// The statements on the line of a channel, its detectors and the CTI extension requests; and the
// operand helpers every statement family shares.
#include <array>

#include "core/Ansi.h"
#include "core/UDtmfThresholds.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "cti/UCtiPlugin.h"
#include "cti/UScriptChannelOps.h"
#include "cti/UScriptOperand.h"
#include "cti/UScriptStatements.h"

namespace orv::script {
namespace {

using sv = std::string_view;

TStepEnd Done(bool ok) { return ok ? TStepEnd::Next : TStepEnd::Fail; }

bool ValidCh(std::int32_t c) { return c >= 1 && c <= kChannelCount; }

void LineCommand(std::uint16_t ch, std::uint8_t code) {
  if (const auto f = ScriptChannelOps().LineCommand) f(ch, code);
}

// Blanks around an operand: "send_event(" keeps the blanks of its arguments.
sv TrimBlanks(sv s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

TStepEnd CtiRequest(std::uint16_t ch, sv ext, sv data, std::uint8_t code) {
  SetScriptResult(ch, -1);
  if (!CtiEntryBound(CtiEntry::SetAbState)) return TStepEnd::Fail;
  const auto r = CallCTISetAbState(ext, data, code);
  if (!r) return TStepEnd::Fail;
  SetScriptResult(ch, *r);
  return TStepEnd::Next;
}

}  // namespace

// ---- operand helpers ----------------------------------------------------------------------------

bool EvalText(sv op, std::uint16_t ch, std::string& out) {
  out.assign(op);
  std::int32_t i = 0;
  float f = 0;
  return EvalOperand(out, i, f, ch) == OperandType::Text;
}
bool EvalInt(sv op, std::uint16_t ch, std::int32_t& out) {
  std::string s(op);
  float f = 0;
  return EvalOperand(s, out, f, ch) == OperandType::Integer;
}
bool EvalFloat(sv op, std::uint16_t ch, float& out) {
  std::string s(op);
  std::int32_t i = 0;
  return EvalOperand(s, i, out, ch) == OperandType::Number;
}

bool ArgsOf(sv line, sv keyword, sv& args) {
  if (!line.starts_with(keyword)) return false;
  sv rest = line.substr(keyword.size());
  if (rest.empty() || rest.back() != ')') return false;
  rest.remove_suffix(1);
  args = rest;
  return true;
}

std::vector<sv> SplitArgs(sv args, std::size_t max) {
  std::vector<sv> out;
  while (max == 0 || out.size() + 1 < max) {
    const std::size_t comma = args.find(',');
    if (comma == sv::npos) break;
    out.push_back(args.substr(0, comma));
    args.remove_prefix(comma + 1);
  }
  out.push_back(args);
  return out;
}

bool BracedChannel(sv line, std::uint16_t ch, std::int32_t& channel) {
  sv inner;
  return ExtractBraced(line, inner) && EvalInt(inner, ch, channel) && ValidCh(channel);
}

// ---- statements ---------------------------------------------------------------------------------

TStepEnd StmtHookOn(sv, std::uint16_t ch) {
  LineCommand(ch, 129);
  return TStepEnd::Next;
}
TStepEnd StmtHookOff(sv, std::uint16_t ch) {
  LineCommand(ch, 128);
  return TStepEnd::Next;
}
TStepEnd StmtClrDtmf(sv, std::uint16_t ch) {
  SetChannelDtmf(ch, "");
  return TStepEnd::Next;
}
TStepEnd StmtClrClip(sv, std::uint16_t ch) {
  SetChannelClip(ch, "");
  return TStepEnd::Next;
}
TStepEnd StmtGlClrDtmf(sv line, std::uint16_t ch) {
  std::int32_t target = 0;
  if (!BracedChannel(line, ch, target)) return TStepEnd::Fail;
  SetChannelDtmf(static_cast<std::uint16_t>(target), "");
  return TStepEnd::Next;
}
TStepEnd StmtClrAnalogInfo(sv, std::uint16_t ch) {
  if (const auto f = ScriptChannelOps().ClearAnalogInfo) f(ch);
  return TStepEnd::Next;
}
TStepEnd StmtDialSys(sv line, std::uint16_t ch) {
  sv args;
  std::int32_t code = 0;
  if (!ArgsOf(line, "dial_sys(", args) || !EvalInt(args, ch, code)) return TStepEnd::Fail;
  LineCommand(ch, static_cast<std::uint8_t>(code));
  return TStepEnd::Next;
}
TStepEnd StmtDialNum(sv line, std::uint16_t ch) {
  sv args;
  std::string text;
  if (!ArgsOf(line, "dial_num(", args) || !EvalText(args, ch, text)) return TStepEnd::Fail;
  for (const char c : text) {
    if (c == '#') LineCommand(ch, 28);
    else if (c == '*') LineCommand(ch, 27);
    else if (c == '0') LineCommand(ch, 26);
    else if (c >= '1' && c <= '9') LineCommand(ch, static_cast<std::uint8_t>(0x10 + (c - '0')));
  }
  return TStepEnd::Next;
}
TStepEnd StmtDialDtmf(sv line, std::uint16_t ch) {
  sv args;
  std::string text;
  if (!ArgsOf(line, "dial_dtmf(", args) || !EvalText(args, ch, text)) return TStepEnd::Fail;
  const std::string type = GetChannelType(ch);
  bool oldFirmware = false;
  for (sv v : {"V1.0", "V1.1", "V1.2", "V1.3", "V1.4", "V1.5", "V1.6"})
    if (type.find(v) != std::string::npos) oldFirmware = true;
  const TScriptChannelOps& ops = ScriptChannelOps();
  if (oldFirmware) {
    // Firmware before V1.7 cannot send DTMF: the digits are played as tones.
    if (ops.BuildCharPromptFile != nullptr && ops.BuildCharPromptFile(text, ch, "dtmf") &&
        ops.PlayOn != nullptr && ops.PromptBuildFileName != nullptr)
      ops.PlayOn(ch, ops.PromptBuildFileName(ch));
    return TStepEnd::Next;
  }
  std::string digits = ToAnsi(text);
  if (digits.size() > 255) digits.resize(255);
  if (ops.DialDtmf != nullptr) ops.DialDtmf(ch, digits);
  return TStepEnd::Next;
}
TStepEnd StmtClrLevelMax(sv, std::uint16_t ch) {
  SetChannelLevelMax(ch, 0);
  return TStepEnd::Next;
}
TStepEnd StmtClrLevelMid(sv, std::uint16_t ch) {
  SetChannelLevelCount(ch, 0);
  SetChannelLevelSum(ch, 0);
  return TStepEnd::Next;
}

TStepEnd StmtCtiExtOn(sv line, std::uint16_t ch) {
  sv args;
  std::string ext;
  if (!ArgsOf(line, "cti_ext_on(", args) || !EvalText(args, ch, ext)) return TStepEnd::Fail;
  return CtiRequest(ch, ext, "", 1);
}
TStepEnd StmtCtiExtOff(sv line, std::uint16_t ch) {
  sv args;
  std::string ext;
  if (!ArgsOf(line, "cti_ext_off(", args) || !EvalText(args, ch, ext)) return TStepEnd::Fail;
  return CtiRequest(ch, ext, "", 0);
}
TStepEnd StmtCtiExtDial(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "cti_ext_dial(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 2);
  std::string ext, number;
  if (a.size() != 2 || !EvalText(a[0], ch, ext) || !EvalText(a[1], ch, number))
    return TStepEnd::Fail;
  return CtiRequest(ch, ext, number, 2);
}
TStepEnd StmtCtiExtExec(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "cti_ext_exec(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 3);
  std::string ext, data;
  std::int32_t code = 0;
  if (a.size() != 3 || !EvalText(a[0], ch, ext) || !EvalText(a[1], ch, data) ||
      !EvalInt(a[2], ch, code))
    return TStepEnd::Fail;
  return CtiRequest(ch, ext, data, static_cast<std::uint8_t>(code));
}

TStepEnd StmtDspDtmf(sv line, std::uint16_t ch) {
  const sv rest = line.substr(9);
  if (rest == "reset" || rest.starts_with("reset")) {
    ResetDtmfThresholds();
    return TStepEnd::Next;
  }
  struct Global {
    sv name;
    TDtmfThreshold which;
  };
  static constexpr std::array<Global, 6> kGlobals = {{{"t_hold=", TDtmfThreshold::THold},
                                                      {"r_twist=", TDtmfThreshold::RTwist},
                                                      {"n_twist=", TDtmfThreshold::NTwist},
                                                      {"peak_r=", TDtmfThreshold::PeakR},
                                                      {"peak_c=", TDtmfThreshold::PeakC},
                                                      {"tot_en=", TDtmfThreshold::TotEn}}};
  float f = 0;
  for (const Global& g : kGlobals) {
    if (!rest.starts_with(g.name)) continue;
    if (!EvalFloat(rest.substr(g.name.size()), ch, f)) return TStepEnd::Fail;
    SetDtmfThreshold(g.which, f);
    return TStepEnd::Next;
  }
  const TScriptChannelOps& ops = ScriptChannelOps();
  std::int32_t v = 0;
  if (rest.starts_with("mode=")) {
    if (!EvalInt(rest.substr(5), ch, v)) return TStepEnd::Fail;
    SetChannelDtmfMode(ch, static_cast<std::uint8_t>(v));
    return TStepEnd::Next;
  }
  struct Param {
    sv name;
    TDtmfParam which;
  };
  static constexpr std::array<Param, 4> kParams = {{{"drange=", TDtmfParam::Drange},
                                                    {"vrange=", TDtmfParam::Vrange},
                                                    {"dthresh=", TDtmfParam::Dthresh},
                                                    {"vthresh=", TDtmfParam::Vthresh}}};
  for (const Param& p : kParams) {
    if (!rest.starts_with(p.name)) continue;
    if (!EvalFloat(rest.substr(p.name.size()), ch, f)) return TStepEnd::Fail;
    if (ops.SetDtmfParam != nullptr) ops.SetDtmfParam(ch, p.which, f);
    return TStepEnd::Next;
  }
  if (rest.starts_with("sdigi=")) {
    if (!EvalInt(rest.substr(6), ch, v)) return TStepEnd::Fail;
    if (ops.SetDtmfSdigi != nullptr) ops.SetDtmfSdigi(ch, static_cast<std::uint8_t>(v));
    return TStepEnd::Next;
  }
  return TStepEnd::Fail;
}

TStepEnd StmtClrEvent(sv, std::uint16_t ch) {
  SetChannelLineEvents(ch, 0);
  return TStepEnd::Next;
}
TStepEnd StmtGlClrEvent(sv line, std::uint16_t ch) {
  std::int32_t target = 0;
  if (!BracedChannel(line, ch, target)) return TStepEnd::Fail;
  SetChannelLineEvents(static_cast<std::uint16_t>(target), 0);
  return TStepEnd::Next;
}
TStepEnd StmtSendEvent(sv line, std::uint16_t ch) {
  sv args;
  if (!ArgsOf(line, "send_event(", args)) return TStepEnd::Fail;
  const auto a = SplitArgs(args, 2);
  std::string ext, text;
  if (a.size() != 2 || !EvalText(TrimBlanks(a[0]), ch, ext) ||
      !EvalText(TrimBlanks(a[1]), ch, text))
    return TStepEnd::Fail;
  for (std::uint16_t c = 1; c <= kChannelCount; ++c) {
    const std::uint8_t pairing = GetChannelPabxPairing(c);
    if ((pairing == 2 || pairing == 6) && GetChannelNumber(c) == ext) {
      SetChannelMessageText(c, text);
      SetChannelMessageMode(c, 2);
      return TStepEnd::Next;
    }
  }
  return Done(false);
}

}  // namespace orv::script
