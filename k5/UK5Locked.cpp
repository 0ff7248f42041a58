#include "k5/UK5Locked.h"

#include <mutex>

#include "core/ShortString.h"
#include "core/USettingsStore.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Config.h"
#include "k5/UK5Data.h"
#include "k5/UK5Inst.h"
#include "k5/UUDPClient.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

using Guard = RecursiveLock;

constexpr std::size_t kComReadSize = 2048;
constexpr std::size_t kImageSize = std::size_t{kK5BlockSize} * kK5BlockCount;

bool Known(std::uint8_t inst) { return inst < kK5InstCount; }

ShortString<255> Short(const std::string& s) {
  ShortString<255> out;
  (void)out.SetRaw(std::string_view(s).substr(0, 255));
  return out;
}

}  // namespace

std::int32_t LockedK5UdpCreate() {
  Guard g(K5AccessLock());
  return K5UdpCreate();
}

std::int32_t LockedK5UdpFree() {
  Guard g(K5AccessLock());
  return K5UdpFree();
}

std::int32_t LockedK5UdpBroadcast(const std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                                  std::uint16_t Port) {
  Guard g(K5AccessLock());
  if (Buf == nullptr || Len < 0 || static_cast<std::size_t>(Len) > BufSize) return -1;
  return K5UdpBroadcast(Buf, Len, Port);
}

std::int32_t LockedK5UdpRead(std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                             std::int32_t MaxLen, std::uint32_t TimeOut) {
  Guard g(K5AccessLock());
  if (Buf == nullptr) return -1;
  return K5UdpRead(Buf, BufSize, Len, MaxLen, TimeOut);
}

std::string LockedK5GetModemLog(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return Known(Inst) ? K5GetModemLog(Inst) : std::string();
}

void LockedK5CloseLinks(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  if (Known(Inst)) K5CloseLinks(Inst);
}

void LockedK5CloseCom(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  if (Known(Inst)) K5CloseCom(Inst);
}

bool LockedK5OpenComTerminal(std::uint8_t Inst, std::uint8_t Port) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5OpenComTerminal(Inst, Port);
}

std::size_t LockedK5ReadCom(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize) {
  Guard g(K5AccessLock());
  if (!Known(Inst) || Buf == nullptr || BufSize < kComReadSize) return 0;
  return K5ReadCom(Inst, Buf);
}

void LockedK5GetModemLines(std::uint8_t Inst, bool& Dcd, bool& Dsr, bool& Cts, bool& Ring) {
  Guard g(K5AccessLock());
  Dcd = Dsr = Cts = Ring = false;
  if (Known(Inst)) K5GetModemLines(Inst, Dcd, Dsr, Cts, Ring);
}

bool LockedK5OpenCom(std::uint8_t Inst, std::uint8_t Port, std::uint32_t Speed, bool Dtr,
                     bool Rts, bool CtsFlow, std::uint8_t DataBits, std::uint8_t Parity) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5OpenCom(Inst, Port, Speed, Dtr, Rts, CtsFlow, DataBits, Parity);
}

std::size_t LockedK5WriteComByte(std::uint8_t Inst, std::uint8_t Value) {
  Guard g(K5AccessLock());
  return Known(Inst) ? K5WriteComByte(Inst, Value) : 0;
}

bool LockedK5Connect(std::uint8_t Inst, bool Search, Z5ErModuleInfo* Info) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5Connect(Inst, Search, Info);
}

std::int32_t LockedK5GetLinkStatus(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  // An instance that does not exist never had a link: not "no error".
  return Known(Inst) ? K5GetLinkStatus(Inst) : kK5ErrOpen;
}

std::uint8_t LockedK5ModemCommand(std::uint8_t Inst, std::uint8_t Kind) {
  Guard g(K5AccessLock());
  return Known(Inst) ? K5ModemCommand(Inst, Kind) : kK5ModemNone;
}

bool LockedK5ModemCarrier(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5ModemCarrier(Inst);
}

// The one wrapper that does not take the lock: the dial it must break holds it for up to two
// minutes, and setting the flag is a single atomic store.
void LockedK5SetModemBreak(std::uint8_t Inst, bool Value) {
  if (Known(Inst)) K5SetModemBrk(Inst, Value);
}

std::uint8_t LockedK5GetDataMode(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return Known(Inst) ? K5GetDataMode(Inst) : 0;
}

bool LockedK5SetDataMode(std::uint8_t Inst, bool On) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5SetDataMode(Inst, On);
}

std::size_t LockedK5ReadData(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize,
                             std::size_t High) {
  Guard g(K5AccessLock());
  if (!Known(Inst) || Buf == nullptr || High >= BufSize) return 0;
  return K5ReadData(Inst, Buf, High);
}

std::string LockedK5DataCount(std::uint8_t Inst, const std::string& Host, const std::string& Port) {
  Guard g(K5AccessLock());
  if (!Known(Inst)) return {};
  return std::string(K5DataCount(Inst, Short(Host), Short(Port)).Raw());
}

std::string LockedK5DataConfig(std::uint8_t Inst, const std::string& Host,
                               const std::string& Port) {
  Guard g(K5AccessLock());
  if (!Known(Inst)) return {};
  return std::string(K5DataConfig(Inst, Short(Host), Short(Port)).Raw());
}

std::string LockedK5DataSet(std::uint8_t Inst, const std::string& Host, const std::string& Port,
                            std::uint8_t A, std::uint32_t B, std::uint8_t C, std::uint8_t D) {
  Guard g(K5AccessLock());
  if (!Known(Inst)) return {};
  return std::string(K5DataSet(Inst, Short(Host), Short(Port), A, B, C, D).Raw());
}

bool LockedK5SendCommand(std::uint8_t Inst, std::uint8_t Cmd, std::uint8_t B1, std::uint8_t Len,
                         std::uint8_t RLen, const std::uint8_t* Data, std::size_t DataSize,
                         std::uint8_t* Reply, std::size_t ReplyCap, bool CloseAfter,
                         bool NoReply) {
  Guard g(K5AccessLock());
  if (!Known(Inst) || Len > DataSize || (Len != 0 && Data == nullptr)) return false;
  if (Reply == nullptr) ReplyCap = 0;
  return K5SendCommand(Inst, Cmd, B1, Len, RLen, Data, Reply, ReplyCap, CloseAfter, NoReply);
}

bool LockedK5ReadPorts(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize) {
  Guard g(K5AccessLock());
  return Known(Inst) && Buf != nullptr && BufSize >= 64 && K5ReadStatus(Inst, Buf);
}

bool LockedK5VerifyDeviceId(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5VerifyDeviceId(Inst);
}

bool LockedK5ReadConfig(std::uint8_t Inst, std::uint8_t* Image, std::size_t ImageSize,
                        std::uint8_t Block) {
  Guard g(K5AccessLock());
  if (!Known(Inst) || Image == nullptr || ImageSize < kImageSize) return false;
  if (Block >= kK5BlockCount && Block != kK5AllBlocks) return false;
  return K5ReadConfig(Inst, Image, Block);
}

bool LockedK5WriteConfig(std::uint8_t Inst, const std::uint8_t* NewImage,
                         const std::uint8_t* OldImage, std::size_t ImageSize, bool OnlyChanged) {
  Guard g(K5AccessLock());
  if (!Known(Inst) || NewImage == nullptr || ImageSize < kImageSize) return false;
  if (OnlyChanged && OldImage == nullptr) return false;
  return K5WriteConfig(Inst, NewImage, OldImage, OnlyChanged);
}

bool LockedK5ReadBufferState(std::uint8_t Inst, K5BufferState& Out) {
  Guard g(K5AccessLock());
  Out = K5BufferState{};
  return Known(Inst) && K5ReadBufferState(Inst, Out);
}

bool LockedK5ReadIdentity(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize) {
  Guard g(K5AccessLock());
  return Known(Inst) && Buf != nullptr && BufSize >= 128 && K5ReadIdentity(Inst, Buf);
}

bool LockedK5Beep(std::uint8_t Inst, bool On) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5SetBeep(Inst, On);
}

bool LockedK5ReadErrorBlock(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize) {
  Guard g(K5AccessLock());
  return Known(Inst) && Buf != nullptr && BufSize >= 32 && K5ReadStatusBlock(Inst, Buf);
}

void LockedK5FirmwareUpdate(std::uint8_t Inst, bool CloseAfter) {
  Guard g(K5AccessLock());
  if (Known(Inst)) K5FirmwareUpdate(Inst, CloseAfter);
}

void LockedK5FlashDump(std::uint8_t Inst, bool CloseAfter) {
  Guard g(K5AccessLock());
  if (Known(Inst)) K5FlashDump(Inst, CloseAfter);
}

bool LockedK5CheckFirmware(std::uint8_t Inst, std::string& Version, std::string& Serial) {
  Guard g(K5AccessLock());
  Version.clear();
  Serial.clear();
  if (!Known(Inst)) return false;
  ShortString<8> v, s;
  const bool ok = K5CheckFirmware(Inst, v, s);
  Version = std::string(v.Raw());
  Serial = std::string(s.Raw());
  return ok;
}

bool LockedK5FormatCard(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5FormatCard(Inst);
}

bool LockedK5RescanCard(std::uint8_t Inst) {
  Guard g(K5AccessLock());
  return Known(Inst) && K5CardRescan(Inst);
}

int LockedK5CardSpace(std::uint8_t Inst, std::uint32_t& Free, std::uint32_t& Used) {
  Guard g(K5AccessLock());
  Free = Used = 0;
  return Known(Inst) ? K5CardSpace(Inst, Free, Used) : -1;
}

}  // namespace orv
