// The K5 relay of the client session: the whole K5 instance table as bytes, and one command per
// routine of the locked K5 device interface. Each routine holds K5AccessLock itself, so a relay
// command never interleaves with the collector's own traffic; the commands only read their
// fields, call the routine and turn its result into a reply.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/Ansi.h"
#include "k5/UK5Command.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Locked.h"
#include "server/UClientFields.h"
#include "server/UClientRemote.h"
#include "server/UClientSession.h"
#include "server/USaveSettings.h"

namespace orv {
namespace {

constexpr std::size_t kReadBufferBytes = 2048;
constexpr std::size_t kFrameDataBytes = 32;
constexpr std::size_t kConfigImageBytes = 4608;
constexpr std::size_t kConfigBlockBytes = 32;
constexpr std::uint8_t kWholeImage = 255;
constexpr std::size_t kModuleInfoBytes = 290;
static_assert(sizeof(Z5ErModuleInfo) == kModuleInfoBytes);

// The command's "|" fields: the rest of the line after its word.
std::vector<std::string> Fields(const TClientSession& s, std::size_t wordLen, std::size_t count) {
  return SplitClientFields(s.Rest(wordLen), count);
}
template <std::size_t N>
std::vector<std::string> Fields(const TClientSession& s, const char (&)[N], std::size_t count) {
  return Fields(s, N - 1, count);
}

std::uint8_t Byte(const std::string& field) {
  return static_cast<std::uint8_t>(ClientFieldNumber(field));
}

// The instance of a command whose only field is the instance.
template <std::size_t N>
std::uint8_t Instance(const TClientSession& s, const char (&word)[N]) {
  return Byte(Fields(s, word, 1)[0]);
}

void SendOkError(TClientSession& s, bool ok) { (void)s.SendLine(ok ? "OK" : "ERROR"); }

// A block of a buffer that was cleared before the routine ran, then the routine's outcome.
void SendBlockAndOutcome(TClientSession& s, const std::uint8_t* data, std::size_t len, bool ok) {
  if (s.SendBlock(data, len)) SendOkError(s, ok);
}

// A device's answer line is ANSI text; the session's lines are UTF-8 until they are sent.
void SendDeviceLine(TClientSession& s, const std::string& ansi) { (void)s.SendLine(FromAnsi(ansi)); }

}  // namespace

// ---- the instance table ----------------------------------------------------------------------

void CmdRejRd(TClientSession& s) {
  const std::vector<std::uint8_t> table = ReadK5InstTableBytes();
  (void)s.SendBlock(table.data(), table.size());
}

void CmdRejRdZ(TClientSession& s) {
  const std::vector<std::uint8_t> table = ReadK5InstTableBytes();
  (void)s.SendCompressedBlock(table.data(), table.size());
}

void CmdRejWr(TClientSession& s) {
  std::int64_t size = 0;
  if (!s.ReadCountLine(size)) return s.EndSession();
  if (size != static_cast<std::int64_t>(kK5InstTableSize)) return (void)s.SendLine("ERROR");
  std::vector<std::uint8_t> table(kK5InstTableSize);
  if (s.ReceiveFromClient(table.data(), table.size()) != table.size())
    return (void)s.SendLine("ERROR");
  if (!WriteK5InstTableBytes(table.data(), table.size())) return (void)s.SendLine("ERROR");
  (void)s.SendLine("OK");
  (void)SaveAllSettings();
}

// ---- the broadcast client --------------------------------------------------------------------

void CmdK5UdpOpen(TClientSession& s) { (void)s.SendLine(std::to_string(LockedK5UdpCreate())); }

void CmdK5UdpClose(TClientSession& s) { (void)s.SendLine(std::to_string(LockedK5UdpFree())); }

void CmdK5UdpBro(TClientSession& s) {
  const auto f = Fields(s, "~~K5UDPBRO", 2);
  const auto port = static_cast<std::uint16_t>(ClientFieldNumber(f[0]));
  const std::int64_t size = std::max<std::int64_t>(ClientFieldNumber(f[1]), 0);
  // No datagram carries more: the bytes are taken off the line and dropped, nothing is sent.
  if (size > kMaxUdpPayload) {
    if (s.DrainFromClient(size)) (void)s.SendLine("-4");
    return;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (s.ReceiveFromClient(bytes.data(), bytes.size()) != bytes.size()) return;
  const std::int32_t result = LockedK5UdpBroadcast(bytes.data(), bytes.size(),
                                                   static_cast<std::int32_t>(size), port);
  (void)s.SendLine(std::to_string(result));
}

void CmdK5UdpRead(TClientSession& s) {
  const auto f = Fields(s, "~~K5UDPREAD", 3);
  const auto length = std::clamp<std::int64_t>(ClientFieldNumber(f[0]), 0, kMaxUdpPayload);
  const auto piece = std::clamp<std::int64_t>(ClientFieldNumber(f[1]), 0, kMaxUdpPayload);
  const auto timeout = std::clamp<std::int64_t>(ClientFieldNumber(f[2]), 0, UINT32_MAX);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(length));
  const std::int32_t count =
      LockedK5UdpRead(buf.data(), buf.size(), static_cast<std::int32_t>(length),
                      static_cast<std::int32_t>(piece), static_cast<std::uint32_t>(timeout));
  if (count <= 0) return (void)s.SendLine(std::to_string(count));
  (void)s.SendBlock(buf.data(), std::min<std::size_t>(static_cast<std::size_t>(count), buf.size()));
}

// ---- links -----------------------------------------------------------------------------------

void CmdK5ModRes(TClientSession& s) {
  const std::string log = LockedK5GetModemLog(Instance(s, "~~K5MODRES"));
  (void)s.SendBlock(log.data(), log.size());
}

void CmdK5AtClose(TClientSession& s) {
  LockedK5CloseLinks(Instance(s, "~~K5ATCLOSE"));
  (void)s.SendLine("OK");
}

void CmdK5CloseRs(TClientSession& s) {
  LockedK5CloseCom(Instance(s, "~~K5CLOSERS"));
  (void)s.SendLine("OK");
}

void CmdK5TestRs(TClientSession& s) {
  const auto f = Fields(s, "~~K5TESTRS", 2);
  (void)s.SendLine(LockedK5OpenComTerminal(Byte(f[0]), Byte(f[1])) ? "OK" : "NO");
}

void CmdK5GetRs(TClientSession& s) {
  std::array<std::uint8_t, kReadBufferBytes> buf{};
  const std::size_t n = LockedK5ReadCom(Instance(s, "~~K5GETRS"), buf.data(), buf.size());
  (void)s.SendBlock(buf.data(), std::min(n, buf.size()));
}

void CmdK5StaRs(TClientSession& s) {
  bool dcd = false, dsr = false, cts = false, ring = false;
  LockedK5GetModemLines(Instance(s, "~~K5STARS"), dcd, dsr, cts, ring);
  (void)s.SendLine(ModemLinesText(dcd, dsr, cts, ring));
}

void CmdK5GetSmdr(TClientSession& s) {
  (void)s.SendLine(std::to_string(LockedK5GetDataMode(Instance(s, "~~K5GETSMDR"))));
}

void CmdK5SmdrData(TClientSession& s) {
  std::array<std::uint8_t, kReadBufferBytes> buf{};
  const std::size_t n =
      LockedK5ReadData(Instance(s, "~~K5SMDRDATA"), buf.data(), buf.size(), buf.size() - 1);
  (void)s.SendBlock(buf.data(), std::min(n, buf.size()));
}

void CmdK5OpenRs(TClientSession& s) {
  const auto f = Fields(s, "~~K5OPENRS", 8);
  const bool ok = LockedK5OpenCom(Byte(f[0]), Byte(f[1]),
                                  static_cast<std::uint32_t>(ClientFieldNumber(f[2])),
                                  ClientFieldFlag(f[3]), ClientFieldFlag(f[4]),
                                  ClientFieldFlag(f[5]), Byte(f[6]), Byte(f[7]));
  SendOkError(s, ok);
}

void CmdK5SetRs(TClientSession& s) {
  const auto f = Fields(s, "~~K5SETRS", 2);
  (void)LockedK5WriteComByte(Byte(f[0]), Byte("$" + f[1]));
  (void)s.SendLine("OK");
}

void CmdK5AtTest(TClientSession& s) {
  const auto f = Fields(s, "~~K5ATTEST", 2);
  Z5ErModuleInfo info{};
  const bool ok = LockedK5Connect(Byte(f[0]), ClientFieldFlag(f[1]), &info);
  if (s.SendBlock(&info, sizeof info)) (void)s.SendLine(ok ? "OK" : "ER");
}

void CmdK5AtCom(TClientSession& s) {
  const auto f = Fields(s, "~~K5ATCOM", 7);
  const std::int64_t len = ClientFieldNumber(f[3]), rlen = ClientFieldNumber(f[4]);
  const auto limit = static_cast<std::int64_t>(kFrameDataBytes);
  if (len < 0 || len > limit || rlen < 0 || rlen > limit) return (void)s.SendLine("ERROR");
  std::array<std::uint8_t, kFrameDataBytes> request{};
  // A request that falls short is not sent with zeros in place of the missing bytes.
  if (len > 0 && s.ReceiveFromClient(request.data(), static_cast<std::size_t>(len)) !=
                     static_cast<std::size_t>(len))
    return (void)s.SendLine("ERROR");
  std::array<std::uint8_t, kFrameDataBytes> reply = request;
  const bool ok = LockedK5SendCommand(Byte(f[0]), Byte(f[1]), Byte(f[2]),
                                      static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(rlen),
                                      request.data(), request.size(), reply.data(), reply.size(),
                                      ClientFieldFlag(f[5]), ClientFieldFlag(f[6]));
  if (rlen > 0 && !s.SendRaw(reply.data(), static_cast<std::size_t>(rlen))) return;
  SendOkError(s, ok);
}

// ---- device commands -------------------------------------------------------------------------

void CmdK5BootLoad(TClientSession& s) {
  const auto f = Fields(s, "~~K5BOOTLOAD", 2);
  LockedK5FirmwareUpdate(Byte(f[0]), ClientFieldFlag(f[1]));
  (void)s.SendLine("OK");
}

void CmdK5GetLast(TClientSession& s) {
  (void)s.SendLine(std::to_string(LockedK5GetLinkStatus(Instance(s, "~~K5GETLAST"))));
}

void CmdK5Dump(TClientSession& s) {
  const auto f = Fields(s, "~~K5DUMP", 2);
  LockedK5FlashDump(Byte(f[0]), ClientFieldFlag(f[1]));
  (void)s.SendLine("OK");
}

void CmdK5Wersja(TClientSession& s) {
  std::string version, serial;
  const bool ok = LockedK5CheckFirmware(Instance(s, "~~K5WERSJA"), version, serial);
  if (s.SendLine(FromAnsi(version) + "|" + FromAnsi(serial))) SendOkError(s, ok);
}

void CmdK5Ports(TClientSession& s) {
  std::array<std::uint8_t, 64> buf{};
  const bool ok = LockedK5ReadPorts(Instance(s, "~~K5PORTS"), buf.data(), buf.size());
  SendBlockAndOutcome(s, buf.data(), buf.size(), ok);
}

void CmdK5ModSetup(TClientSession& s) {
  const auto f = Fields(s, "~~K5MODSETUP", 2);
  (void)s.SendLine(std::to_string(LockedK5ModemCommand(Byte(f[0]), Byte(f[1]))));
}

void CmdK5ModAccs(TClientSession& s) {
  SendOkError(s, LockedK5VerifyDeviceId(Instance(s, "~~K5MODACCS")));
}

void CmdK5ModStat(TClientSession& s) {
  SendOkError(s, LockedK5ModemCarrier(Instance(s, "~~K5MODSTAT")));
}

void CmdK5ModBrk(TClientSession& s) {
  const auto f = Fields(s, "~~K5MODBRK", 2);
  LockedK5SetModemBreak(Byte(f[0]), ClientFieldFlag(f[1]));
  (void)s.SendLine("OK");
}

void CmdK5ConfRd(TClientSession& s) {
  const auto f = Fields(s, "~~K5CONFRD", 2);
  const std::uint8_t block = Byte(f[1]);
  std::vector<std::uint8_t> image(kConfigImageBytes, 0);
  const bool ok = LockedK5ReadConfig(Byte(f[0]), image.data(), image.size(), block);
  if (block == kWholeImage) return SendBlockAndOutcome(s, image.data(), image.size(), ok);
  // A block beyond the image reads nothing: its 32 bytes go out as zeros.
  std::array<std::uint8_t, kConfigBlockBytes> one{};
  const std::size_t at = std::size_t{block} * kConfigBlockBytes;
  if (at + one.size() <= image.size()) std::memcpy(one.data(), image.data() + at, one.size());
  SendBlockAndOutcome(s, one.data(), one.size(), ok);
}

void CmdK5AtConfWr(TClientSession& s) {
  const auto f = Fields(s, "~~K5ATCONFWR", 2);
  std::vector<std::uint8_t> fresh(kConfigImageBytes), old(kConfigImageBytes);
  if (s.ReceiveFromClient(fresh.data(), fresh.size()) != fresh.size() ||
      s.ReceiveFromClient(old.data(), old.size()) != old.size())
    return s.EndSession();
  SendOkError(s, LockedK5WriteConfig(Byte(f[0]), fresh.data(), old.data(), fresh.size(),
                                     ClientFieldFlag(f[1])));
}

void CmdK5Status(TClientSession& s) {
  K5BufferState st;
  const bool ok = LockedK5ReadBufferState(Instance(s, "~~K5STATUS"), st);
  std::string line;
  for (std::uint32_t v : {st.Capacity, st.Free, st.Used, st.RecorderTime, st.SinceLast, st.Ticks})
    line += (line.empty() ? "" : "|") + std::to_string(v);
  if (s.SendLine(line)) SendOkError(s, ok);
}

void CmdK5Hard(TClientSession& s) {
  std::array<std::uint8_t, 128> identity{};
  const bool ok = LockedK5ReadIdentity(Instance(s, "~~K5HARD"), identity.data(), identity.size());
  SendBlockAndOutcome(s, identity.data(), 32, ok);
}

void CmdK5Smdr(TClientSession& s) {
  const auto f = Fields(s, "~~K5SMDR", 2);
  SendOkError(s, LockedK5SetDataMode(Byte(f[0]), ClientFieldFlag(f[1])));
}

void CmdK5Beep(TClientSession& s) {
  const auto f = Fields(s, "~~K5BEEP", 2);
  SendOkError(s, LockedK5Beep(Byte(f[0]), ClientFieldFlag(f[1])));
}

void CmdK5SdFormat(TClientSession& s) {
  SendOkError(s, LockedK5FormatCard(Instance(s, "~~K5SDFMRT")));
}

void CmdK5SdRescan(TClientSession& s) {
  SendOkError(s, LockedK5RescanCard(Instance(s, "~~K5SDRSCN")));
}

void CmdK5SdStat(TClientSession& s) {
  std::uint32_t freeBytes = 0, used = 0;
  const int result = LockedK5CardSpace(Instance(s, "~~K5SDSTAT"), freeBytes, used);
  if (s.SendLine(std::to_string(freeBytes) + "|" + std::to_string(used)))
    (void)s.SendLine(std::to_string(result));
}

void CmdK5Error(TClientSession& s) {
  std::array<std::uint8_t, 32> block{};
  const bool ok = LockedK5ReadErrorBlock(Instance(s, "~~K5ERROR"), block.data(), block.size());
  SendBlockAndOutcome(s, block.data(), block.size(), ok);
}

void CmdK5VCnt(TClientSession& s) {
  const auto f = Fields(s, "~~K5VCNT", 3);
  SendDeviceLine(s, LockedK5DataCount(Byte(f[0]), ToAnsi(f[1]), ToAnsi(f[2])));
}

void CmdK5VCnf(TClientSession& s) {
  const auto f = Fields(s, "~~K5VCNF", 3);
  SendDeviceLine(s, LockedK5DataConfig(Byte(f[0]), ToAnsi(f[1]), ToAnsi(f[2])));
}

void CmdK5VSet(TClientSession& s) {
  const auto f = Fields(s, "~~K5VSET", 7);
  SendDeviceLine(s, LockedK5DataSet(Byte(f[0]), ToAnsi(f[1]), ToAnsi(f[2]), Byte(f[3]),
                                    static_cast<std::uint32_t>(ClientFieldNumber(f[4])),
                                    Byte(f[5]), Byte(f[6])));
}

}  // namespace orv
