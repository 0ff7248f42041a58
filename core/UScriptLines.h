#pragma once
// The channels' script programs as lists of text lines (numbered from 0), one list per channel
// 1-256. The CTI engine runs the programs; client and operator threads reload a channel's program
// between two of its steps. Every accessor holds ScriptLinesLock() for its own step only and
// copies lines in and out, so a reload never leaves the engine with a line that is freed.
//
// A channel without a list, or a line number outside its list, is never an error of the calling
// thread: getters give an empty line and a count of 0, changes are refused (false).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

// Creates an empty list for the channel; an existing list is freed first.
bool CreateScriptLines(std::uint16_t channel);
// Replaces the lines of the channel's list by those of the file (Windows-1250 text; CR LF, LF or
// CR end a line). A file that cannot be read, or a channel without a list, leaves everything as
// it was (false).
bool LoadScriptLines(std::uint16_t channel, const std::string& path);
std::string GetScriptLine(std::uint16_t channel, std::size_t line);
bool SetScriptLine(std::uint16_t channel, std::size_t line, const std::string& text);
// Removes the line; the following lines move up by one.
bool DeleteScriptLine(std::uint16_t channel, std::size_t line);
std::size_t GetScriptLineCount(std::uint16_t channel);
bool HasScriptLines(std::uint16_t channel);
// Empties the table entry, then frees the list; nothing happens for an empty entry.
void FreeScriptLines(std::uint16_t channel);

// A whole program at one moment. The engine's step holds one while it reads the lines, so a reload
// from another thread, which replaces the list whole, never frees or changes a line the step reads:
// the step sees the old program or the new one, never a mix. Null for a channel without a list.
using TScriptLinesRef = std::shared_ptr<const std::vector<std::string>>;
TScriptLinesRef GetScriptLinesRef(std::uint16_t channel);
// Puts the lines in place of the channel's list, whole, in one hold of the lock (a channel
// without a list gets one). False only for a channel out of range.
bool ReplaceScriptLines(std::uint16_t channel, std::vector<std::string> lines);
// Reads a program file into lines as LoadScriptLines does, touching no list. False when the file
// cannot be read whole; out then holds what could be read (normally nothing).
bool ReadScriptLinesFile(const std::string& path, std::vector<std::string>& out);
// Splits a program's Windows-1250 text into UTF-8 lines as the loader does (CR LF, LF or CR).
std::vector<std::string> SplitScriptText(const std::string& ansi);

}  // namespace orv
