#pragma once
// The CTI plug-in: a shared object of the data folder, named by the setting "Sterownik TAPI/CTI"
// plus ".cti", through which the server follows the exchange. The loader binds its 16 entry
// points by name; a missing one, or all of them when the load fails, stays empty and callers skip
// it. The whole binding sits behind CtiPluginLock(): every call into the plug-in holds it, and the
// loader changes the binding only under it, so no call ever runs on an entry point of a library
// that is being freed.
//
// The plug-in ABI (ours; the test plug-in in tests/peers/plugins/ is built against a copy of it
// written apart): plain C functions with the names of kCtiEntryNames, results int32_t, texts by
// pointer to a 256-byte short string (length byte, then up to 255 Windows-1250 bytes), records by
// pointer to the packed layouts below, call records as 512 bytes.
//
// Results: every Call... returns std::nullopt when the entry point is not bound (the caller's cue
// to skip it, or to report -1), otherwise what the plug-in returned. The Try... forms do not wait
// for the lock: a busy lock is reported through *busy and nothing is called.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/ShortString.h"

namespace orv {

#pragma pack(push, 1)
// State of one extension, as the plug-in reports it.
struct TAbInfo {
  ShortString<16> AbNr;    // extension number
  ShortString<16> ConnId;  // connection id; a party of a connection is present when not empty
  std::int32_t Cti_Id;
  std::uint8_t Calls;
  std::uint8_t Future1;
  std::uint16_t Future2;
  std::uint8_t OnHook;
  std::uint8_t OnRing;
  std::uint8_t OnConn;
  ShortString<31> Numb;    // the other party's number
  ShortString<31> Ddi;
  TDateTime OnTime;
};

// State of one trunk line: the extension layout up to Numb; AbNr holds the line's name.
struct TLmInfo {
  ShortString<16> AbNr;
  ShortString<16> ConnId;
  std::int32_t Cti_Id;
  std::uint8_t Calls;
  std::uint8_t Future1;
  std::uint16_t Future2;
  std::uint8_t OnHook;
  std::uint8_t OnRing;
  std::uint8_t OnConn;
  ShortString<31> Numb;
};

// One connection: two extensions and two trunk lines.
struct TCnInfo {
  std::uint8_t Head[25];  // the plug-in's own; not read
  TDateTime Start;        // connection start
  std::uint8_t State;
  TAbInfo Ext1;
  TAbInfo Ext2;
  TLmInfo Co1;
  TLmInfo Co2;
};
#pragma pack(pop)

static_assert(sizeof(TAbInfo) == 117);
static_assert(offsetof(TAbInfo, ConnId) == 17);
static_assert(offsetof(TAbInfo, Cti_Id) == 34);
static_assert(offsetof(TAbInfo, Calls) == 38);
static_assert(offsetof(TAbInfo, Future1) == 39);
static_assert(offsetof(TAbInfo, Future2) == 40);
static_assert(offsetof(TAbInfo, OnHook) == 42);
static_assert(offsetof(TAbInfo, OnRing) == 43);
static_assert(offsetof(TAbInfo, OnConn) == 44);
static_assert(offsetof(TAbInfo, Numb) == 45);
static_assert(offsetof(TAbInfo, Ddi) == 77);
static_assert(offsetof(TAbInfo, OnTime) == 109);
static_assert(sizeof(TLmInfo) == 77);
static_assert(offsetof(TLmInfo, Numb) == 45);
static_assert(sizeof(TCnInfo) == 422);
static_assert(offsetof(TCnInfo, Start) == 25);
static_assert(offsetof(TCnInfo, State) == 33);
static_assert(offsetof(TCnInfo, Ext1) == 34);
static_assert(offsetof(TCnInfo, Ext2) == 151);
static_assert(offsetof(TCnInfo, Co1) == 268);
static_assert(offsetof(TCnInfo, Co2) == 345);

// A party of a connection is present when its connection id is not empty.
inline bool CtiPartyPresent(const TAbInfo& a) { return a.ConnId.Length() != 0; }
inline bool CtiPartyPresent(const TLmInfo& l) { return l.ConnId.Length() != 0; }

// A text as it passes to the plug-in.
using TCtiText = ShortString<255>;

inline constexpr std::size_t kCtiCallRecordSize = 512;
inline constexpr std::size_t kCtiAbListSlots = 1024;
inline constexpr std::size_t kCtiDebugBufferSize = 16384;

// The entry points, in the order of kCtiEntryNames.
enum class CtiEntry : int {
  Setup,
  Connect,
  Process,
  Disconnect,
  GetAbState,
  GetLmState,
  SetAbState,
  GetCnState,
  GetAbList,
  GetNewRoz,
  GetNewSmdr,
  GetDebug,
  About,
  SetLmState,
  GetLmList,
  GetConTrc,
};
inline constexpr int kCtiEntryCount = 16;
inline constexpr std::array<const char*, kCtiEntryCount> kCtiEntryNames = {
    "CTISetup",      "CTIConnect",   "CTIProcess",    "CTIDisconnect",
    "CTIGetAbState", "CTIGetLmState", "CTISetAbState", "CTIGetCnState",
    "CTIGetAbList",  "CTIGetNewRoz", "CTIGetNewSmdr", "CTIGetDebug",
    "CTIAbout",      "CTISetLmState", "CTIGetLmList",  "CTIGetConTrc"};

// The signatures of the ABI.
extern "C" {
using TCTISetup = std::int32_t (*)(std::uint8_t comPort, std::uint8_t dataBits, std::uint8_t parity,
                                   std::uint8_t stopBits, std::uint32_t speed, TCtiText* tcpHost,
                                   std::uint16_t tcpPort, std::uint8_t options1,
                                   std::uint8_t options2, TCtiText* extensions, TCtiText* trunks);
using TCTINoArgs = std::int32_t (*)();  // CTIConnect, CTIProcess, CTIDisconnect, CTIAbout
using TCTIGetAbState = std::int32_t (*)(TCtiText* extension, TAbInfo* info, std::uint8_t mode);
using TCTIGetLmState = std::int32_t (*)(TCtiText* line, TLmInfo* info, std::uint8_t mode);
// CTISetAbState and CTISetLmState.
using TCTISetState = std::int32_t (*)(TCtiText* name, TCtiText* data, std::uint8_t code);
using TCTIGetCnState = std::int32_t (*)(TCtiText* name, TCnInfo* info, std::uint8_t mode);
using TCTIGetAbList = std::int32_t (*)(TAbInfo* first, std::int32_t highIndex);
using TCTIGetLmList = std::int32_t (*)(TLmInfo* first, std::int32_t highIndex);
using TCTIGetRecord = std::int32_t (*)(std::uint8_t* record512);  // CTIGetNewRoz, CTIGetNewSmdr
// CTIGetDebug and CTIGetConTrc: buffer, argument, buffer size; returns the bytes written.
using TCTIGetText = std::int32_t (*)(char* buffer, std::int32_t argument, std::int32_t size);
}

// ---- Loading ----------------------------------------------------------------------------------

// Unloads the plug-in that is loaded, then loads folder + driver + ".cti" (folder ends with '/';
// empty stands for the current folder, never for the library search path) and binds its entry
// points. An empty driver loads nothing. A driver that is not a plain name loads nothing and is
// journalled (Parvo32.OVL of the folder). Returns the number of entry points bound.
int LoadCtiPlugin(const std::string& folder, const std::string& driver);
// The same for the data folder and the setting "Sterownik TAPI/CTI".
int LoadCtiPlugin();
// Empties the binding and frees the library.
void UnloadCtiPlugin();

bool CtiEntryBound(CtiEntry entry);

// ---- Calls (texts are UTF-8 here; they pass cut to 255 Windows-1250 bytes) ---------------------

struct TCtiSetupArgs {
  std::uint8_t ComPort = 0;
  std::uint8_t DataBits = 0;
  std::uint8_t Parity = 0;
  std::uint8_t StopBits = 0;
  std::uint32_t Speed = 0;
  std::string TcpHost;
  std::uint16_t TcpPort = 0;
  std::uint8_t Options1 = 0;
  std::uint8_t Options2 = 0;
  std::string Extensions;
  std::string Trunks;
};

std::optional<std::int32_t> CallCTISetup(const TCtiSetupArgs& args);
std::optional<std::int32_t> CallCTIConnect();
std::optional<std::int32_t> CallCTIProcess();
std::optional<std::int32_t> TryCallCTIProcess(bool* busy);
std::optional<std::int32_t> CallCTIDisconnect();
// mode 1 with an empty name: the next queued change; mode 0: the state of that line.
std::optional<std::int32_t> CallCTIGetAbState(std::string_view extension, TAbInfo& info,
                                              std::uint8_t mode);
std::optional<std::int32_t> CallCTIGetLmState(std::string_view line, TLmInfo& info,
                                              std::uint8_t mode);
std::optional<std::int32_t> CallCTISetAbState(std::string_view extension, std::string_view data,
                                              std::uint8_t code);
std::optional<std::int32_t> TryCallCTISetAbState(std::string_view extension, std::string_view data,
                                                 std::uint8_t code, bool* busy);
// mode 0 (empty name): the newest connection; 1: of that trunk; 2: of that extension.
std::optional<std::int32_t> CallCTIGetCnState(std::string_view name, TCnInfo& info,
                                              std::uint8_t mode);
// Fills up to 1,024 slots (zeroed first); the result is clamped to 0..1024, the slots filled.
std::optional<std::int32_t> CallCTIGetAbList(std::array<TAbInfo, kCtiAbListSlots>& slots);
std::optional<std::int32_t> CallCTIGetNewRoz(std::uint8_t (&record)[kCtiCallRecordSize]);
std::optional<std::int32_t> CallCTIGetNewSmdr(std::uint8_t (&record)[kCtiCallRecordSize]);
std::optional<std::int32_t> TryCallCTIGetNewRoz(std::uint8_t (&record)[kCtiCallRecordSize],
                                                bool* busy);
std::optional<std::int32_t> TryCallCTIGetNewSmdr(std::uint8_t (&record)[kCtiCallRecordSize],
                                                 bool* busy);
// The plug-in's debug text: up to 16,384 bytes (Windows-1250, as written), the plug-in's count
// clamped to the buffer.
std::optional<std::int32_t> CallCTIGetDebug(std::int32_t argument, std::string& text);

}  // namespace orv
