#pragma once
// The interpreter step of the channel scripts: at most one line of the program of the channel in
// CurrentScriptChannel per call, on the W8 engine thread. The step takes care of the guards, the
// event handlers, labels, the "engine=" version gate, chained "if(" conditions, jumps and the
// 16-entry subroutine stack, waits, the keyword dispatch to the statement families and the
// failure path ("on_error", "Nierozpoznany rozkaz !!!", "Błąd SQL !!!", event 76).
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Event 76: a channel program stopped on a failing statement.
inline constexpr std::uint8_t kScriptFailureEvent = 76;

void RunProgramStep();

// A condition of an "if(" prefix (the text between its parentheses) for the channel.
enum class TConditionResult : std::uint8_t { False, True, Fail };
TConditionResult EvalCondition(std::string_view condition, std::uint16_t channel);

// "Błąd SQL !!!", CR LF, "Kanał=" channel, CR LF, "PrgCnt=" index, CR LF, the line and the
// database error, each between double quotes and apart by CR LF; cut to 255 Windows-1250 bytes.
std::string DatabaseFailureMessage(std::uint16_t channel, std::int32_t index,
                                   std::string_view line, std::string_view error);

}  // namespace orv
