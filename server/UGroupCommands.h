#pragma once
// The client commands of the number groups, the account group names and the group rules
// ("GRP..."): each calls one operation of server/UGroups.h and answers a fixed reply.
namespace orv {

class TClientSession;

void CmdGrpAll(TClientSession& s);
void CmdGrpFromNum(TClientSession& s);
void CmdGrpFromUse(TClientSession& s);
void CmdGrpAddNum(TClientSession& s);
void CmdGrpAddUse(TClientSession& s);
void CmdGrpDelNum(TClientSession& s);
void CmdGrpDelUse(TClientSession& s);
void CmdGrpClrNum(TClientSession& s);
void CmdGrpClrUse(TClientSession& s);
void CmdGrpRulAll(TClientSession& s);
void CmdGrpRulRd(TClientSession& s);
void CmdGrpRulWr(TClientSession& s);
void CmdGrpRulDl(TClientSession& s);

}  // namespace orv
