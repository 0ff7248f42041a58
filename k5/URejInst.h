#pragma once
// Run-time state of the nine K5 instances: open links, frame sequence numbers, the data-stream
// mode, the recorder's clock reference, the open source file, the SMDR decoder plug-in, the
// built-in decoder's state and one pushed-back call record. Memory only, never saved.
//
// Link fields are changed only by device operations, which hold K5AccessLock; decoder and
// source fields only by the collector thread. The terminal text and the data-frame bytes are
// also read by the setup dialogs while a long operation holds K5AccessLock, so they have a
// small lock of their own (BufLock) and are reached through the functions below.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/ShortString.h"
#include "core/UCardHeader.h"
#include "platform/Mutex.h"

namespace orv {

class TTCPConnect;
class TByteLink;
class TK5UsbDriver;
class TK5Link;

// Handles of open links are file descriptors. The invalid handle of the original is all bits
// one; the descriptor -1 is exactly that in two's complement, and no open call returns it.
using THandle = int;
inline constexpr THandle kInvalidHandle = -1;

inline constexpr std::size_t kRozRecExSize = 512;  // one call record TRozRecEx
inline constexpr std::size_t kSmdrDataSize = 4096;
inline constexpr std::size_t kSdMmcBufSize = 1024;
inline constexpr std::uint32_t kK5AtFirstSector = 1505;
inline constexpr std::size_t kSmdrWaitSize = 4096;

// Entry points of an SMDR decoder plug-in (C ABI). Katalog is the data folder as a short string
// (length byte then Windows-1250 bytes); RozRec points to a 512-byte TRozRecEx.
extern "C" {
typedef std::int32_t (*TK5XLLSetup)(const unsigned char* Katalog, void* Handle,
                                    std::uint8_t Profil);
typedef std::int32_t (*TK5XLLAddData)(const std::uint8_t* Buf, std::int32_t Size);
typedef std::int32_t (*TK5XLLGetRoz)(void* RozRec);
typedef std::int32_t (*TK5XLLClose)();
}

// State of the built-in SMDR decoder.
struct TEmu {
  std::uint8_t Buf[256];
  std::uint8_t BufDt;
  std::uint8_t BufCn;
  std::uint8_t NagSt;
  // Every header may be tried until a matched header names its successors.
  std::uint16_t NgTst = 0xFFFF;
  std::uint8_t BufCrt[32];
  std::uint8_t PortS0;
  std::uint8_t PortS1;
  std::uint8_t DtCheck;
  std::uint8_t BDt[16][32];
  std::uint8_t BWr;
  std::uint8_t BRd;
  // Records in BDt (0-16), so that a full ring differs from an empty one; lines are taken only
  // while the ring has room for every record a line can give, and the bytes that arrive
  // meanwhile wait in Wait.
  std::uint8_t BCnt;
  std::uint16_t WaitCn;
  std::uint8_t Wait[kSmdrWaitSize];
};

struct TRejInst {
  // The image of a TRozRecEx pushed back for delivery before the next fetch.
  alignas(8) std::uint8_t BufRozRec[kRozRecExSize] = {};
  bool BufRozSet = false;
  std::FILE* PlikBuf = nullptr;  // the month's raw record file while it is appended to
  std::FILE* PlikAll = nullptr;
  std::FILE* PlikDat = nullptr;
  std::int32_t LastErr = 0;
  std::uint32_t K5SysTime = 0;  // recorder's time counter (tenths of a second)
  std::uint32_t PCSysTime = 0;  // PC tick (ms) taken together with K5SysTime
  TSD_MMC_K5AT SD_MMC_K5AT = {};
  bool K5AT_StatusReady = false;
  void* hXLL = nullptr;
  TK5XLLSetup K5XLLSetup = nullptr;
  TK5XLLAddData K5XLLAddData = nullptr;
  TK5XLLGetRoz K5XLLGetRoz = nullptr;
  TK5XLLClose K5XLLClose = nullptr;
  TEmu Emu = {};
  THandle hK5ComPort = 0;
  THandle hK5USBPort = 0;
  std::uint8_t NrSecOut = 0;
  std::uint8_t NrSecIn = 0;
  bool SecSync = false;
  std::int32_t ComLastErr = 0;
  std::uint8_t Smdr = 0;  // 0 off, 1 the recorder streams its data, 2 and 3 ASCII registration
  // Set by an abort request from another thread while a modem or terminal wait runs.
  std::atomic<bool> ModemBrk{false};
  std::string BufRS232;  // under BufLock
  bool ModemDir = false;
  std::int32_t SmdrFile = 0;
  void* hdll = nullptr;
  std::uint32_t FreshTime = 0;
  std::uint32_t K5AT_ReadAll = 0;
  std::uint16_t K5AT_ReadIndex = 0;
  std::uint32_t K5AT_Read = 0;
  bool K5AT_SD_MMC = false;
  std::uint32_t K5AT_SD_MMC_Sect = 0;
  std::uint8_t Buf_SD_MMC[kSdMmcBufSize] = {};
  std::int32_t K5AT_File = 0;  // open source file, -1 none; for Lumo the announced byte count
  std::int32_t K5AT_DirIdx = 0;
  ShortString<255> K5AT_FileName = {};
  ShortString<255> K5AT_FileDir = {};
  std::uint32_t K5AT_FilePos = 0;
  std::uint16_t SmdrCnt = 0;  // under BufLock
  std::uint8_t SmdrData[kSmdrDataSize] = {};  // under BufLock
  std::shared_ptr<TTCPConnect> TCPConnect;
  // The open COM port and USB driver (their handles above are tokens), and the instance's link,
  // made from LinkKind by MakeK5Link and made again when the kind changes.
  std::shared_ptr<TByteLink> ComPort;
  std::shared_ptr<TK5UsbDriver> UsbPort;
  std::shared_ptr<TK5Link> Link;
  std::uint8_t LinkKindMade = 0xFF;

  Mutex BufLock{lock_ranks::kRejBuffer};
};

// Creates the nine records (again, when they exist) in their start-up state: everything zero,
// both link handles invalid, ModemDir true, SmdrFile -1, K5AT_SD_MMC_Sect 1505, K5AT_File -1.
// Runs before any thread that uses them exists.
void InitK5InstanceStates();

// Frees the records and with them their strings and TCP clients; after every thread that uses
// them has been joined.
void FreeK5InstanceStates();

// The run-time record of an instance; nullptr for an instance outside 0-8 or before the start-up.
TRejInst* K5RejInst(std::uint8_t inst);

// The terminal text received on the instance's COM port.
std::string GetK5BufRS232(std::uint8_t inst);
bool SetK5BufRS232(std::uint8_t inst, const std::string& text);
bool AppendK5BufRS232(std::uint8_t inst, const std::string& text);

// The data-frame bytes collected while ASCII registration is on (at most 4,096).
// Append stores what fits and returns the count stored; Take copies all out and empties them.
std::size_t AppendK5SmdrData(std::uint8_t inst, const std::uint8_t* data, std::size_t len);
std::size_t TakeK5SmdrData(std::uint8_t inst, std::uint8_t* out, std::size_t cap);
std::uint16_t GetK5SmdrCnt(std::uint8_t inst);

}  // namespace orv
