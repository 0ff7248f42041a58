#pragma once
// The channels' script programs: the program file of each channel, the loader that resets the
// channel's script state and prepares the program for the interpreter (lines normalised, comments
// dropped, labels and event handlers resolved to line numbers), and the helpers the syntax checker
// shares with it.
//
// A load builds the whole new program apart and puts it in place of the old one in one step
// (ReplaceScriptLines); the engine's step reads a program through GetScriptLinesRef, which keeps
// the list it took alive, so a reload from another thread never frees or mixes the lines a step is
// reading. Loads of one channel never overlap each other.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The event handler labels; a handler's index is its slot in the script state's handler lines, its
// event bit 1 << index.
inline constexpr int kScriptHandlerLabelCount = 12;
inline constexpr std::array<std::string_view, kScriptHandlerLabelCount> kScriptHandlerLabels = {
    "on_tapi_err",   "on_usb_err",    "on_sql_err",     "on_tapi_res",
    "on_crm_login",  "on_crm_logout", "on_crm_relog",   "on_crm_tmplog",
    "on_grp_addnum", "on_grp_delnum", "on_grp_adduse",  "on_grp_deluse"};
// The handler of failures: no slot, the interpreter searches the lines for it.
inline constexpr std::string_view kScriptErrorLabel = "on_error";

// Control modes whose channels have no program: "Kanał wyłączony" and "Wyłączony".
inline constexpr std::uint8_t kControlModeOff = 0;
inline constexpr std::uint8_t kControlModeDisabled = 8;

// "Prg" + the channel, at least two digits, + ".K6Z": Prg07.K6Z, Prg130.K6Z.
std::string ChannelProgramFileName(std::uint16_t channel);
// The file in the programs folder; a file whose name differs only in letter case is found too.
std::string ChannelProgramPath(std::uint16_t channel);

// ' ' and tab.
inline bool IsScriptBlank(char c) { return c == ' ' || c == '\t'; }
// Letters A-Z lowered; every other byte (UTF-8 sequences included) kept.
std::string LowerAscii(std::string_view text);

// One line as the loader normalises it (keyword tests ignore letter case):
//   a, b. "sql_quwery:" / "sql_query:": the line is cut to the keyword and the rest after it,
//         which keeps its blanks and letter case;
//   c.    "send_event": the same, then blanks go from the line's start up to the first "(";
//   d.    a line with a "'": blanks go outside the first quoted part; nothing is lowered;
//   e.    otherwise the line is lowered and loses all its blanks.
// Rules a-c apply only when no "//" comes before the keyword, so a commented-out statement stays a
// comment. Returns false when the line is to be dropped: it became empty, or the text examined
// (the rest after the keyword for a and b, the new line otherwise) begins with "//".
bool NormaliseScriptLine(std::string& line);

// A program prepared for the interpreter.
struct TPreparedProgram {
  std::vector<std::string> Lines;
  // The line of each handler, -1 when the program has none.
  std::array<std::int32_t, kScriptHandlerLabelCount> Handlers;
  // Label and handler lines were removed (no computed jump "goto=str", "gosub=str", "break=str").
  bool Compacted = true;
};
// Steps 4 to 7 of a load on the lines of a file: normalise and drop, find computed jumps, record
// labels and handlers (removing their lines when compacting), resolve jump targets to "^" + line.
TPreparedProgram PrepareProgram(std::vector<std::string> lines);

// Resets the channel's script state, loads and prepares its program file and sets it running when
// it has lines. Channels whose control mode is 0 or 8 get no program. A channel outside 1-256 is
// ignored.
void LoadChannelProgram(std::uint16_t channel);

}  // namespace orv
