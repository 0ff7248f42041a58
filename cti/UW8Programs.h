#pragma once
// The channels' W8 program files as the clients and the engine words reach them: read, write,
// check and reload one channel's program. Channels outside 1-256 are ignored (empty results).
#include <cstdint>
#include <string>

#include "cti/UScriptCheck.h"

namespace orv {

// The whole program file as stored (Windows-1250 bytes); empty when it is missing or unreadable,
// so a missing and an empty program look alike.
std::string ReadChannelProgram(std::uint16_t channel);

// Puts the text (Windows-1250 bytes; empty gives an empty file) in place of the channel's program
// file and touches the configuration-change marker. The text goes to a file beside the program
// first and is renamed over it, so a loader never reads half a program. False when the file could
// not be written (the old program then stays).
bool WriteChannelProgram(std::uint16_t channel, const std::string& text);

// Checks the program's lines in order and stops at the first that fails: its text (UTF-8) and
// message. When every line passes, the line is empty and the message the last line's.
TProgramCheck CheckChannelProgram(std::uint16_t channel);

// Reloads the channel's program into the engine.
void ReloadChannelProgram(std::uint16_t channel);

}  // namespace orv
