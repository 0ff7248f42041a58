#pragma once
// Operands of the channel scripts: the evaluator of one operand (variables, channel and system
// state, the CTI link, the script's database rows, constants, quoted texts and numbers), the
// comparisons of "if(" conditions, the assignment statement, the braced-argument extractor, the
// number reader and the jump to an event handler.
//
// Lines reach these functions normalised (lower case, no blanks outside quotes). The functions keep
// no state; they read and write the shared blocks through their accessors, call the CTI plug-in
// under its lock and read a channel's database rows under that channel's lock. They run on the
// engine thread for the channel whose step runs, and on client threads for the remote access to
// variables and for the syntax checker.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// How deep braced operands may nest inside one another; each level is a call of the evaluator or
// of the checker, so an outsized line must not take the stack.
inline constexpr int kMaxOperandDepth = 32;

// Counts the nesting of the calling thread while it lives; Ok() while within the bound.
class OperandDepthGuard {
 public:
  OperandDepthGuard() : ok_(++Depth() <= kMaxOperandDepth) {}
  ~OperandDepthGuard() { --Depth(); }
  OperandDepthGuard(const OperandDepthGuard&) = delete;
  OperandDepthGuard& operator=(const OperandDepthGuard&) = delete;
  bool Ok() const { return ok_; }

 private:
  static int& Depth() {
    thread_local int depth = 0;
    return depth;
  }
  const bool ok_;
};

// What EvalOperand found.
enum class OperandType : int {
  Integer = 0,      // in the integer result
  Text = 1,         // the operand text itself was replaced by the value; integer result 0
  Number = 2,       // single precision, in the float result
  Unknown = 255,    // no known form and no number; both results 0
  BadChannel = -1,  // a "gl_co" operand whose channel part is none of "01" to "99"
};

// Evaluates one operand for the channel. Forms are tried in the order of the language; the first
// that matches decides. A braced form whose inner value is no integer in its range does not match.
// Operands nested deeper than kMaxOperandDepth (lines come from clients) are Unknown.
OperandType EvalOperand(std::string& operand, std::int32_t& ivalue, float& fvalue,
                        std::uint16_t channel);

// True when the text holds a "{" before its first "}"; inner is the text between them.
bool ExtractBraced(std::string_view text, std::string_view& inner);

// The whole text as a 32-bit integer (decimal with an optional sign, or hexadecimal after "$",
// "x" or "0x"): Integer; as a floating-point number with "." as the decimal point: Number (single
// precision); otherwise Unknown with both outputs 0.
OperandType ParseNumber(std::string_view text, std::int32_t& ivalue, float& fvalue);

// The line-event bits of a channel by their names, as they follow "is_event_" (this channel) and
// "gl_event_" (a braced channel).
struct TLineEventName {
  std::string_view name;
  std::uint32_t bit;
};
inline constexpr TLineEventName kLineEventNames[] = {
    {"loop", 0x1},       {"noloop", 0x2},    {"busy", 0x4},         {"alert", 0x8},
    {"ialerting", 0x10}, {"iconnect", 0x20}, {"idisconnect", 0x40}, {"irelease", 0x80},
    {"icase", 0x100},    {"info33", 0x200},  {"info25", 0x400}};
// The bit of a name of that list, or 0.
std::uint32_t LineEventBit(std::string_view name);

// The named constants of the language (key codes, exchange and CTI requests, CSTA codes, relay
// actions, "true", "false"); false for any other name.
bool ScriptConstant(std::string_view name, std::int32_t& value);

// Comparison codes, in the order the interpreter searches their operators.
enum class CompareCode : std::uint8_t {
  NotEqual = 0,   // "<>"
  GreaterEqual,   // ">="
  LessEqual,      // "<="
  Equal,          // "="
  Greater,        // ">"
  Less,           // "<"
  AnyChar,        // "~": texts only: some character of right occurs in left
  Mask,           // "^": texts only: left begins with right, "*" matching any one character
  Contains,       // "%": texts only: right occurs in left
};
inline constexpr std::array<std::string_view, 9> kCompareOperators = {"<>", ">=", "<=", "=", ">",
                                                                     "<",  "~",  "^",  "%"};
bool CompareInt(std::int32_t left, std::int32_t right, CompareCode code);
bool CompareFloat(float left, float right, CompareCode code);
// Ordered comparisons go by the texts' Windows-1250 character codes.
bool CompareText(std::string_view left, std::string_view right, CompareCode code);

enum class AssignResult : int {
  NotAssignment = 0,
  Done = 1,
  Failed = -1,  // an assignment whose value has the wrong type; the target is unchanged
};
// An assignment line: target, "=", one operand.
AssignResult AssignVariable(std::string_view line, std::uint16_t channel);

// The jump into event handler `index` (0-31) named `label`: to its recorded line when that is a
// line of the program, otherwise to the first line equal to the label; the resume line keeps the
// program counter. Nothing changes when neither is found. The second form takes the program the
// caller's step holds.
void JumpToLabel(std::uint16_t channel, std::string_view label, std::uint8_t index);
void JumpToLabel(std::uint16_t channel, const std::vector<std::string>& lines,
                 std::string_view label, std::uint8_t index);

// A number as the scripts write it: general format, 15 significant digits, "." as the decimal
// point ("1.5", "0.100000001490116", "1E20").
std::string FormatScriptFloat(float value);

}  // namespace orv
