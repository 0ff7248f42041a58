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
bool ReadsSecret(std::string_view text, bool administers) {
  if (text.find("email_s_pass") != std::string_view::npos) return true;
  return !administers && text.find("peerkey") != std::string_view::npos;
}

// The targets that say where a channel's mail goes and how it logs in to send it.
bool DirectsMail(std::string_view target) {
  for (std::string_view t : {"email_r_mail", "email_r_mail1", "email_r_mail2", "email_r_mail3",
                             "email_s_host", "email_s_port", "email_s_user", "email_s_pass",
                             "email_s_auth"})
    if (target == t) return true;
  return false;
}

}  // namespace

std::string RemoteGetVariable(std::string_view request, bool administers) {
  auto r = ParseRequest(request);
  if (!r || ReadsSecret(r->Rest, administers)) return kRemoteError;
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

std::string RemoteSetVariable(std::string_view request, bool administers) {
  const auto r = ParseRequest(request);
  if (!r) return kRemoteError;
  // The value side must not copy a secret into a variable the client can read back.
  const std::size_t eq = r->Rest.find('=');
  if (eq != std::string::npos) {
    const std::string_view rest(r->Rest);
    if (ReadsSecret(rest.substr(eq + 1), administers)) return kRemoteError;
    if (!administers && DirectsMail(rest.substr(0, eq))) return kRemoteError;
  }
  return AssignVariable(r->Rest, r->Channel) == AssignResult::Done ? kRemoteOk : kRemoteError;
}

}  // namespace orv
