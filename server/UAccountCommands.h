#pragma once
// The client commands of the access-account table ("~~ACCS..."), of the channel logins of client
// stations ("LOGIN", "LOGOUT", "LOGTST") and the folder test "DIRTST".
#include <cstdint>
#include <string>

namespace orv {

class TClientSession;

void CmdAccsSize(TClientSession& s);
void CmdAccsRead(TClientSession& s);
void CmdAccsAdd(TClientSession& s);
void CmdAccsMod(TClientSession& s);
void CmdAccsDel(TClientSession& s);
void CmdLogin(TClientSession& s);
void CmdLogout(TClientSession& s);
void CmdLogTst(TClientSession& s);
void CmdDirTst(TClientSession& s);

// The first channel 1-256 paired with the exchange by number (PABX pairing 2) or automatically
// (6) whose number text equals `number` exactly; 0 when none.
std::uint16_t FindChannelByNumber(const std::string& number);

}  // namespace orv
