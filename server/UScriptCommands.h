#pragma once
// Session commands of the scripts and the engine: reading and assigning script variables
// ("GET[", "SET["), the engine words ("~~POL"), the trace and monitor polls and the W8 program
// commands. Their rows in the command index name these handlers.
namespace orv {

class TClientSession;

void CmdGetVariable(TClientSession& s);  // "GET["
void CmdSetVariable(TClientSession& s);  // "SET["
void CmdEngineWord(TClientSession& s);   // "~~POL"
void CmdIsdnTrace(TClientSession& s);    // "~~POLISDNDBG"
void CmdSystemTrace(TClientSession& s);  // "~~POLSYSTDBG"
void CmdProgramRead(TClientSession& s);  // "~~POLW8PRGRD"
void CmdProgramWrite(TClientSession& s); // "~~POLW8PRGWR"
void CmdProgramTest(TClientSession& s);  // "~~POLW8PRGTS"
void CmdRecMonitor(TClientSession& s);   // "~~POLRSDNDBG"
void CmdBilMonitor(TClientSession& s);   // "~~POLBSDNDBG"

// The largest program "~~POLW8PRGWR" stores; a larger upload is read and dropped.
inline constexpr long long kMaxProgramUploadBytes = 16 * 1024 * 1024;

}  // namespace orv
