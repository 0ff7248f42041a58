// An operand, an assignment line and a comparison of any content: the evaluator gives one of its
// types and keeps its promises about the results, the braced extractor stays inside its text, and
// the number reader agrees with itself. No CTI plug-in is loaded, so nothing leaves the process.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cti/UScriptOperand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the channel (0-259, so the edges and beyond are reached).
  const std::uint16_t channel = static_cast<std::uint16_t>(data[0] + (data[0] >= 252 ? 4 : 0));
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string op = text;
  std::int32_t i = 0;
  float f = 0;
  switch (orv::EvalOperand(op, i, f, channel)) {
    case orv::OperandType::Integer:
      if (f != 0) std::abort();
      break;
    case orv::OperandType::Text:
      if (i != 0 || f != 0) std::abort();
      break;
    case orv::OperandType::Number:
      if (i != 0) std::abort();
      break;
    case orv::OperandType::Unknown:
    case orv::OperandType::BadChannel:
      if (i != 0 || f != 0 || op != text) std::abort();
      break;
    default:
      std::abort();
  }

  std::string_view inner;
  if (orv::ExtractBraced(text, inner)) {
    if (inner.data() < text.data() || inner.data() + inner.size() > text.data() + text.size())
      std::abort();
  }

  std::int32_t pi = 7;
  float pf = 7;
  const orv::OperandType t = orv::ParseNumber(text, pi, pf);
  if (t == orv::OperandType::Integer && std::to_string(pi).empty()) std::abort();
  if (t == orv::OperandType::Number && !std::isfinite(pf)) std::abort();
  if (t == orv::OperandType::Unknown && (pi != 0 || pf != 0)) std::abort();

  (void)orv::AssignVariable(text, channel);
  const std::size_t half = text.size() / 2;
  for (int code = 0; code <= 8; ++code)
    (void)orv::CompareText(std::string_view(text).substr(0, half),
                           std::string_view(text).substr(half), static_cast<orv::CompareCode>(code));
  return 0;
}
