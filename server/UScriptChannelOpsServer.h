#pragma once
// The channel operations of the scripts and the W8 engine (cti/UScriptChannelOps.h) as the server
// runs them: the K6 line, playback and recording operations, the prompt builders, the DTMF
// detector parameters, the K5 collector's call-record queue and the account table. Installed once
// at start-up, before any engine thread runs; it stays for the life of the process.
namespace orv {

void RegisterScriptChannelOps();

}  // namespace orv
