#pragma once
// The K5 device operations as the setup dialogs and the client command server call them. A
// recorder link carries one exchange at a time, so each wrapper holds K5AccessLock for the whole
// routine, however long it runs (a firmware update, a flash dump or a card format holds it for
// minutes), and releases it also when the routine throws. The collector thread takes the same
// lock around its passes; no routine calls a wrapper.
//
// The arguments come from dialogs and remote clients, so every instance, buffer and size is
// checked here before it reaches a routine: out of range gives the wrapper's failure result
// (false, 0, an empty text, or -1 where the routine answers with a number) and touches nothing.
// Buffers are passed with their size; the routine never writes past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "k5/UK5Command.h"
#include "k5/UK5Link.h"

namespace orv {

// ---- The broadcast client (the port and the payload are the caller's)
std::int32_t LockedK5UdpCreate();
std::int32_t LockedK5UdpFree();
std::int32_t LockedK5UdpBroadcast(const std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                                  std::uint16_t Port);
std::int32_t LockedK5UdpRead(std::uint8_t* Buf, std::size_t BufSize, std::int32_t Len,
                             std::int32_t MaxLen, std::uint32_t TimeOut);

// ---- Links
std::string LockedK5GetModemLog(std::uint8_t Inst);
void LockedK5CloseLinks(std::uint8_t Inst);
void LockedK5CloseCom(std::uint8_t Inst);
bool LockedK5OpenComTerminal(std::uint8_t Inst, std::uint8_t Port);
// Buf must hold 2,048 bytes.
std::size_t LockedK5ReadCom(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize);
void LockedK5GetModemLines(std::uint8_t Inst, bool& Dcd, bool& Dsr, bool& Cts, bool& Ring);
bool LockedK5OpenCom(std::uint8_t Inst, std::uint8_t Port, std::uint32_t Speed, bool Dtr,
                     bool Rts, bool CtsFlow, std::uint8_t DataBits, std::uint8_t Parity);
std::size_t LockedK5WriteComByte(std::uint8_t Inst, std::uint8_t Value);
bool LockedK5Connect(std::uint8_t Inst, bool Search, Z5ErModuleInfo* Info);
std::int32_t LockedK5GetLinkStatus(std::uint8_t Inst);
std::uint8_t LockedK5ModemCommand(std::uint8_t Inst, std::uint8_t Kind);
bool LockedK5ModemCarrier(std::uint8_t Inst);
// Takes no lock (see K5SetModemBrk): it must reach a dial that holds K5AccessLock.
void LockedK5SetModemBreak(std::uint8_t Inst, bool Value);

// ---- Data stream and text commands
std::uint8_t LockedK5GetDataMode(std::uint8_t Inst);
bool LockedK5SetDataMode(std::uint8_t Inst, bool On);
// High is the highest index of Buf that may be filled; it must lie inside BufSize.
std::size_t LockedK5ReadData(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize,
                             std::size_t High);
std::string LockedK5DataCount(std::uint8_t Inst, const std::string& Host, const std::string& Port);
std::string LockedK5DataConfig(std::uint8_t Inst, const std::string& Host,
                               const std::string& Port);
std::string LockedK5DataSet(std::uint8_t Inst, const std::string& Host, const std::string& Port,
                            std::uint8_t A, std::uint32_t B, std::uint8_t C, std::uint8_t D);

// ---- Commands
bool LockedK5SendCommand(std::uint8_t Inst, std::uint8_t Cmd, std::uint8_t B1, std::uint8_t Len,
                         std::uint8_t RLen, const std::uint8_t* Data, std::size_t DataSize,
                         std::uint8_t* Reply, std::size_t ReplyCap, bool CloseAfter,
                         bool NoReply);
bool LockedK5ReadPorts(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize);  // 64 bytes
bool LockedK5VerifyDeviceId(std::uint8_t Inst);
// Block 0-143 needs the whole image all the same: the block lands at its own offset.
bool LockedK5ReadConfig(std::uint8_t Inst, std::uint8_t* Image, std::size_t ImageSize,
                        std::uint8_t Block);
bool LockedK5WriteConfig(std::uint8_t Inst, const std::uint8_t* NewImage,
                         const std::uint8_t* OldImage, std::size_t ImageSize, bool OnlyChanged);
bool LockedK5ReadBufferState(std::uint8_t Inst, K5BufferState& Out);
bool LockedK5ReadIdentity(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize);  // 128
bool LockedK5Beep(std::uint8_t Inst, bool On);
bool LockedK5ReadErrorBlock(std::uint8_t Inst, std::uint8_t* Buf, std::size_t BufSize);  // 32

// ---- Maintenance
void LockedK5FirmwareUpdate(std::uint8_t Inst, bool CloseAfter);
void LockedK5FlashDump(std::uint8_t Inst, bool CloseAfter);
bool LockedK5CheckFirmware(std::uint8_t Inst, std::string& Version, std::string& Serial);
bool LockedK5FormatCard(std::uint8_t Inst);
bool LockedK5RescanCard(std::uint8_t Inst);
int LockedK5CardSpace(std::uint8_t Inst, std::uint32_t& Free, std::uint32_t& Used);

}  // namespace orv
