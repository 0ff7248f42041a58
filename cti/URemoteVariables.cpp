#include "cti/URemoteVariables.h"

#include <cstdint>
#include <optional>

#include "core/UConvert.h"
#include "core/URecordingState.h"
#include "cti/UScriptOperand.h"
#include "cti/UScriptProgram.h"

namespace orv {
namespace {

struct TRemoteRequest {
  std::uint16_t Channel;
  std::string Rest;
};

// Steps shared by both requests: lower-case, drop the first character, read the channel up to the
// first "]" and check its range.
std::optional<TRemoteRequest> ParseRequest(std::string_view request) {
  if (request.empty()) return std::nullopt;
  const std::string text = LowerAscii(request.substr(1));
  const std::size_t close = text.find(']');
  if (close == std::string::npos) return std::nullopt;
  const std::int64_t channel = StrToInt64Val(std::string_view(text).substr(0, close));
  if (channel < 1 || channel > kChannelCount) return std::nullopt;
  return TRemoteRequest{static_cast<std::uint16_t>(channel), text.substr(close + 1)};
}

// Whether the text names a secret the client may not read. Names are matched anywhere in the
// text, so a secret nested in another operand is refused too.
bool ReadsSecret(std::string_view text, bool mayReadKeys) {
  if (text.find("email_s_pass") != std::string_view::npos) return true;
  return !mayReadKeys && text.find("peerkey") != std::string_view::npos;
}

}  // namespace

std::string RemoteGetVariable(std::string_view request, bool mayReadKeys) {
  auto r = ParseRequest(request);
  if (!r || ReadsSecret(r->Rest, mayReadKeys)) return kRemoteError;
  std::int32_t i = 0;
  float f = 0;
  switch (EvalOperand(r->Rest, i, f, r->Channel)) {
    case OperandType::Integer: return std::to_string(i);
    case OperandType::Text: return r->Rest;
    case OperandType::Number: {
      std::string s = FormatScriptFloat(f);
      if (const std::size_t dot = s.find('.'); dot != std::string::npos) s[dot] = ',';
      return s;
    }
    default: return kRemoteError;
  }
}

std::string RemoteSetVariable(std::string_view request, bool mayReadKeys) {
  const auto r = ParseRequest(request);
  if (!r) return kRemoteError;
  // The value side must not copy a secret into a variable the client can read back; setting the
  // password itself is a write and stays allowed.
  const std::size_t eq = r->Rest.find('=');
  if (eq != std::string::npos && ReadsSecret(std::string_view(r->Rest).substr(eq + 1), mayReadKeys))
    return kRemoteError;
  return AssignVariable(r->Rest, r->Channel) == AssignResult::Done ? kRemoteOk : kRemoteError;
}

}  // namespace orv
