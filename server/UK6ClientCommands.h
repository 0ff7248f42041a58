#pragma once
// The client session's K6 monitor and unit commands ("K6V4…") and the forced reboot word
// ("~", TAB, "REBOOT"). Each takes the session whose line holds the command.
namespace orv {

class TClientSession;

void CmdK6SipOn(TClientSession& s);
void CmdK6SipGet(TClientSession& s);
void CmdK6SipOff(TClientSession& s);
void CmdK6RtpOn(TClientSession& s);
void CmdK6RtpGet(TClientSession& s);
void CmdK6RtpOff(TClientSession& s);
void CmdK6RawOn(TClientSession& s);
void CmdK6RawGet(TClientSession& s);
void CmdK6RawOff(TClientSession& s);
void CmdK6ReadConfig(TClientSession& s);
void CmdK6WriteConfig(TClientSession& s);
void CmdK6ReadSetup(TClientSession& s);
void CmdK6WriteSetup(TClientSession& s);
void CmdK6Reset(TClientSession& s);
void CmdK6Scan(TClientSession& s);
void CmdK6Recog(TClientSession& s);
void CmdReboot(TClientSession& s);

}  // namespace orv
