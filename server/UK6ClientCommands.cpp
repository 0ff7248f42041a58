#include "server/UK6ClientCommands.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/UTypy.h"
#include "platform/Power.h"
#include "server/UClientSession.h"
#include "server/UEngineControl.h"
#include "server/UForcedReboot.h"
#include "server/UK6Registration.h"
#include "server/UKeyReaderOutputs.h"
#include "server/UMonitorFeeds.h"

namespace orv {
namespace {

constexpr std::size_t kSetupImageBytes = 2 * kK6ConfigBlock;

// The unit number: the rest of the line after the command word, its low byte.
std::uint8_t UnitArg(const TClientSession& s, std::string_view word) {
  return static_cast<std::uint8_t>(StrToInt64Val(s.Rest(word.size())) & 0xFF);
}

void SendPacket(TClientSession& s, std::uint32_t (*read)(void*, std::size_t)) {
  std::array<std::uint8_t, kMonitorReadBytes> buffer;
  const std::uint32_t word = read(buffer.data(), buffer.size());
  if (!s.SendLine(std::to_string(static_cast<std::int32_t>(word)))) return;
  if (static_cast<std::int32_t>(word) > 0) (void)s.SendRaw(buffer.data(), word & 0xFFFF);
}

template <std::int32_t (*Op)(std::uint8_t)>
void Switch(TClientSession& s, std::string_view word) {
  (void)Op(UnitArg(s, word));
  (void)s.SendLine("OK");
}

}  // namespace

void CmdK6SipOn(TClientSession& s) { Switch<EnableSipMonitor>(s, "K6V4VOSIPON"); }
void CmdK6SipGet(TClientSession& s) { SendPacket(s, ReadSipMonitor); }
void CmdK6SipOff(TClientSession& s) { Switch<DisableSipMonitor>(s, "K6V4VOSIPOFF"); }
void CmdK6RtpOn(TClientSession& s) { Switch<EnableRtpMonitor>(s, "K6V4VORTPON"); }
void CmdK6RtpGet(TClientSession& s) { SendPacket(s, ReadRtpMonitor); }
void CmdK6RtpOff(TClientSession& s) { Switch<DisableRtpMonitor>(s, "K6V4VORTPOFF"); }
void CmdK6RawOn(TClientSession& s) { Switch<EnableRawMonitor>(s, "K6V4VORAWON"); }
void CmdK6RawGet(TClientSession& s) { SendPacket(s, ReadRawMonitor); }
void CmdK6RawOff(TClientSession& s) { Switch<DisableRawMonitor>(s, "K6V4VORAWOFF"); }

void CmdK6ReadConfig(TClientSession& s) {
  (void)ReadK6UnitConfig(UnitArg(s, "K6V4K6V4RDCNF"));
  (void)s.SendLine("OK");
}

void CmdK6WriteConfig(TClientSession& s) {
  (void)WriteK6UnitConfig(UnitArg(s, "K6V4K6V4WRCNF"));
  (void)s.SendLine("OK");
}

void CmdK6ReadSetup(TClientSession& s) {
  std::vector<std::uint8_t> image(kSetupImageBytes);
  if (!ReadK6NetworkSetup(UnitArg(s, "K6V4RDSETUP"), image.data(), image.data() + kK6ConfigBlock))
    return (void)s.SendLine("0");
  (void)s.SendBlock(image.data(), image.size());
}

void CmdK6WriteSetup(TClientSession& s) {
  const std::uint8_t unit = UnitArg(s, "K6V4WRSETUP");
  std::int64_t count = 0;
  if (!s.ReadCountLine(count)) return s.EndSession();
  if (count != static_cast<std::int64_t>(kSetupImageBytes)) return (void)s.SendLine("ER");
  std::vector<std::uint8_t> image(kSetupImageBytes);
  if (s.ReceiveFromClient(image.data(), image.size()) != image.size()) return (void)s.SendLine("ER");
  const bool ok = WriteK6NetworkSetup(unit, image.data(), image.data() + kK6ConfigBlock);
  (void)s.SendLine(ok ? "OK" : "ER");
}

void CmdK6Reset(TClientSession& s) { (void)s.SendLine(ResetK6Unit(UnitArg(s, "K6V4RESET")) ? "OK" : "ER"); }

void CmdK6Scan(TClientSession& s) {
  std::vector<std::string> list;
  (void)ScanK6Usb(list);
  if (!s.SendLine(std::to_string(list.size()))) return;
  for (const std::string& port : list)
    if (!s.SendLine(port)) return;
}

void CmdK6Recog(TClientSession& s) {
  const std::string rest = s.Rest(std::string_view("K6V4RECOG").size());
  const auto slot = static_cast<std::uint8_t>(StrToInt64Val(rest.substr(0, 3)) & 0xFF);
  const std::string connection = rest.size() > 3 ? rest.substr(3) : std::string();
  (void)s.SendLine(std::to_string(RegisterK6Unit(slot, connection)));
}

void CmdReboot(TClientSession& s) {
  // A client's right alone never restarts a machine that was not set up for it: where no reboot
  // may follow, nothing stops either (recording goes on), and the client learns it was refused.
  const std::string folder = GetDataFolder();
  if (!MachineRebootAllowed(folder)) {
    const std::string text = "Wymuszony restart komputera na żądanie klienta " +
                             DWordToIPv4Str(s.PeerAddress()) + ":" +
                             std::to_string(s.PeerPort()) +
                             " odrzucony: niedozwolony w tej instalacji.";
    WriteOvlLogIn(folder, text, 0);
    (void)WriteSystemLogLine(text);
    (void)s.SendLine("ERROR");
    return;
  }
  StopRecording();
  SetKeyReaderOutputs(1, 1, 1);
  ArmForcedReboot();
  (void)s.SendLine("OK");
}

}  // namespace orv
