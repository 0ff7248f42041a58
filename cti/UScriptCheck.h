#pragma once
// The syntax checker of the channel scripts: whether each line is a statement the engine
// understands, with operands of the right kinds, jump targets that exist and prompt files that
// are there. It is the definition of the script syntax: a line it accepts is a well-formed line.
//
// It runs on the caller's thread (a client connection or the program editor) while the engine may
// run the same channel's program. It changes neither the program nor the run state nor the
// variables itself; the operands it evaluates have the effects their evaluation has (an
// extension-state operand asks the CTI plug-in), and an "sms_out(" line binds the SMS plug-in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The kind of an operand at check time.
enum class OperandKind : int { Integer = 0, Text = 1, Number = 2, Invalid = -1 };

// Types an operand. The text is replaced for text operands: a quoted literal by the text between
// its quotes, "date" by today's date (YYYYMMDD), any other text operand by an empty text. The
// values are the literal's for numbers, the clock's for the time names, the event flag for the
// "gl_event_" forms and 0 otherwise.
OperandKind CheckOperand(std::string& operand, std::int32_t& ivalue, float& fvalue,
                         std::uint16_t channel);

enum class CheckResult : int { Pass = 0, Fail = 1 };

// Checks one line as it stands in the file. program: the whole program's lines (for its labels);
// index: the line's index, used in the message. A failing line gets the general message or, for an
// "engine=" line asking for a newer engine, the version message; a passing line an empty one. The
// message is UTF-8 whose Windows-1250 form is at most 255 bytes.
CheckResult CheckProgramLine(std::string_view line, const std::vector<std::string>& program,
                             std::uint16_t channel, std::int32_t index, std::string& message);

// Every line of a program in order, stopping at the first that fails: its text and message; when
// all pass, an empty line and message.
struct TProgramCheck {
  CheckResult Result = CheckResult::Pass;
  std::string Line;
  std::string Message;
};
TProgramCheck CheckProgramLines(const std::vector<std::string>& program, std::uint16_t channel);

inline constexpr char kUnknownStatementText[] = "Nierozpoznany rozkaz !!!";
inline constexpr char kEngineVersionText[] = "Niewłaściwa wersja silnika wykonywania programów TT9";
// "Nierozpoznany rozkaz !!!", CR LF, "Kanał=" channel, CR LF, "PrgCnt=" index, CR LF, the line in
// lower case between double quotes; cut to 255 bytes in Windows-1250.
std::string UnknownStatementMessage(std::uint16_t channel, std::int32_t index,
                                    std::string_view line);
// Cuts UTF-8 text so that its Windows-1250 form holds at most `bytes` bytes.
std::string CutToAnsiBytes(std::string_view text, std::size_t bytes);

// The version an "engine=" line asks for: exactly three characters with "." in the middle, the
// first and the third read as one hexadecimal digit each (another character reads as 0): major
// times 16 plus minor. std::nullopt for any other form.
std::optional<std::uint8_t> ParseEngineVersion(std::string_view text);

// The script engine version the "engine=" lines are checked against, major in the high four bits;
// 0x23 until the server data module sets the engine information's version at start-up.
std::uint8_t GetScriptEngineVersion();
void SetScriptEngineVersion(std::uint8_t version);

}  // namespace orv
