#pragma once
// The remote-administration commands of the client session: the K5 relay (instance table, links,
// device operations), the data-folder file commands, the system control words and the remote
// desktop. Each is a handler of the command index (UClientCommands.cpp); the index has already
// admitted the session by login and right when one runs.
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class TClientSession;

// ---- K5 relay: instance table and links
void CmdRejRd(TClientSession& s);
void CmdRejRdZ(TClientSession& s);
void CmdRejWr(TClientSession& s);
void CmdK5UdpOpen(TClientSession& s);
void CmdK5UdpClose(TClientSession& s);
void CmdK5UdpBro(TClientSession& s);
void CmdK5UdpRead(TClientSession& s);
void CmdK5ModRes(TClientSession& s);
void CmdK5AtClose(TClientSession& s);
void CmdK5CloseRs(TClientSession& s);
void CmdK5TestRs(TClientSession& s);
void CmdK5GetRs(TClientSession& s);
void CmdK5StaRs(TClientSession& s);
void CmdK5GetSmdr(TClientSession& s);
void CmdK5SmdrData(TClientSession& s);
void CmdK5OpenRs(TClientSession& s);
void CmdK5SetRs(TClientSession& s);
void CmdK5AtTest(TClientSession& s);
void CmdK5AtCom(TClientSession& s);

// ---- K5 relay: device commands
void CmdK5BootLoad(TClientSession& s);
void CmdK5GetLast(TClientSession& s);
void CmdK5Dump(TClientSession& s);
void CmdK5Wersja(TClientSession& s);
void CmdK5Ports(TClientSession& s);
void CmdK5ModSetup(TClientSession& s);
void CmdK5ModAccs(TClientSession& s);
void CmdK5ModStat(TClientSession& s);
void CmdK5ModBrk(TClientSession& s);
void CmdK5ConfRd(TClientSession& s);
void CmdK5AtConfWr(TClientSession& s);
void CmdK5Status(TClientSession& s);
void CmdK5Hard(TClientSession& s);
void CmdK5Smdr(TClientSession& s);
void CmdK5Beep(TClientSession& s);
void CmdK5SdFormat(TClientSession& s);
void CmdK5SdRescan(TClientSession& s);
void CmdK5SdStat(TClientSession& s);
void CmdK5Error(TClientSession& s);
void CmdK5VCnt(TClientSession& s);
void CmdK5VCnf(TClientSession& s);
void CmdK5VSet(TClientSession& s);

// ---- CTI test page
void CmdListCti(TClientSession& s);
void CmdListWav(TClientSession& s);
void CmdCtiGas(TClientSession& s);
void CmdCtiSas(TClientSession& s);
void CmdCtiGls(TClientSession& s);
void CmdCtiPro(TClientSession& s);
void CmdCtiGcs(TClientSession& s);
void CmdCtiDbg(TClientSession& s);

// ---- data-folder files
void CmdFindFile(TClientSession& s);
void CmdReadFile(TClientSession& s);
void CmdDelFile(TClientSession& s);
void CmdWriteFile(TClientSession& s);

// ---- system control
void CmdNext(TClientSession& s);
void CmdStatus(TClientSession& s);
void CmdAlarm(TClientSession& s);
void CmdRun(TClientSession& s);
void CmdTxd(TClientSession& s);
void CmdExe(TClientSession& s);

// ---- remote desktop
void CmdRozX(TClientSession& s);
void CmdRozY(TClientSession& s);
void CmdMouse(TClientSession& s);
void CmdLClick(TClientSession& s);
void CmdRClick(TClientSession& s);
void CmdLDblClick(TClientSession& s);
void CmdKey(TClientSession& s);
void CmdScreen(TClientSession& s);

// The largest upload "TXD[]" takes; a larger one is received, dropped and answered "ERROR".
inline constexpr std::int64_t kDefaultTxdMaxBytes = 256ll << 20;
void SetTxdMaxBytes(std::int64_t bytes);
std::int64_t TxdMaxBytes();

// The largest UDP payload: sizes of "~~K5UDPBRO" and "~~K5UDPREAD" are bounded by it.
inline constexpr std::int64_t kMaxUdpPayload = 65507;

// ---- the system window's buttons that "RUN[]" presses
enum class SystemButton : std::uint8_t { Start, Stop, Reset, W8Reset };

// The window side: presses a button on the thread that owns the window, as a click would, and
// returns when its handler has returned. ui/ registers the system window's; without one, a
// stand-in does what the four buttons do (start and stop recording with the window's messages,
// restart the W8 engine) on the caller's thread, one press at a time.
class SystemButtons {
 public:
  virtual ~SystemButtons() = default;
  virtual void Press(SystemButton button) = 0;
};
// nullptr: the stand-in. The object must stay until it is unregistered.
void SetSystemButtons(SystemButtons* buttons);
// The button a "RUN[]" word names (exact, case included); false for any other word.
bool SystemButtonOfWord(const std::string& word, SystemButton& button);
void PressSystemButton(SystemButton button);

}  // namespace orv
