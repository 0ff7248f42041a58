#pragma once
// The nine K5 instance records: how each recorder or data source is reached, and the recorder's
// whole configuration (its memory image, the PC-side port settings and the exchange definition).
// Stored whole as Rejestr.K5P; records 1-8 are the collected instances, record 0 is carried along.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/ShortString.h"
#include "core/USettingsStore.h"
#include "platform/Mutex.h"

namespace orv {

inline constexpr std::uint8_t kK5InstCount = 9;  // indexes 0-8
inline constexpr std::size_t kK5MemSize = 4608;  // 144 blocks of 32 bytes
inline constexpr std::size_t kK5InstOptionsSize = 939;
inline constexpr std::size_t kKonfigSize = 72069;
inline constexpr std::size_t kK5InstRecSize = 73008;
inline constexpr std::size_t kK5InstTableSize = 657072;
inline constexpr char kK5InstTableFile[] = "Rejestr.K5P";

// LinkKind values.
enum : std::uint8_t {
  kLinkSerial = 0,
  kLinkUsb = 1,
  kLinkPcModem = 2,
  kLinkFile = 3,
  kLinkNetwork = 4,
  kLinkCard = 5,
};

// FileMode values (link kind 3).
enum : std::uint8_t {
  kFileModeFile = 0,
  kFileModeAskFile = 1,
  kFileModeFolder = 2,
  kFileModeAskFolder = 3,
  kFileModeLumo = 4,
};

// FileFlags bits.
inline constexpr std::uint8_t kFileFlagDeleteAfterRead = 0x01;
inline constexpr std::uint8_t kFileFlagExcludeSourceFile = 0x02;

// Centrala.Korekta bits.
inline constexpr std::uint8_t kKorektaEndToStart = 0x01;
inline constexpr std::uint8_t kKorektaRepeatAccountCode = 0x02;

#pragma pack(push, 1)

// The recorder's configuration memory; its fields are reached through the accessors of UK5Config.
struct TK5Mem {
  std::uint8_t Bytes[kK5MemSize];
};

struct TPortPrefixRule {
  ShortString<24> Pattern;    // "*" stands for any one character
  std::uint8_t Mode;          // 0 off, 1 cut the prefix, 2 keep the prefix
  std::uint8_t Owner;         // 0-7
  std::uint8_t Plan;          // tariff plan 0-15
  std::int16_t TimeCorr;      // seconds
  std::int16_t PulseCorr;
  std::int64_t ChargeCorr;    // money x 10,000
  ShortString<8> Prefix;      // used instead of PortOutPrefix when the rule matches
};

struct TKonfigPort {
  ShortString<16> LineName;
  std::uint8_t PortPlan;
  std::int16_t PortTimeCorr;
  std::int16_t PortPulseCorr;
  std::int64_t PortChargeCorr;  // money x 10,000
  ShortString<8> PortOutPrefix;
  ShortString<8> PortInPrefix;
  ShortString<16> PortExtension;
  TPortPrefixRule PortPrefixRule[4];
};

struct TCentrala {
  ShortString<48> Nazwa;
  ShortString<32> Typ;
  ShortString<32> Wersja;
  ShortString<32> NagNam[16];
  std::uint8_t Korekta;
  std::uint8_t DefPort;  // Boolean
};

struct TKonfig {
  TK5Mem RBuf;
  TKonfigPort Port[256];
  TCentrala Centrala;
};

struct TK5InstRec {
  std::uint8_t ComNr;      // COM port 1-8 of the recorder or PC modem; 0 none
  std::uint8_t Reserved1;  // cleared with ComNr by a failed port search, otherwise carried
  std::uint8_t LinkKind;
  ShortString<32> PcModemReset;
  ShortString<32> PcModemInit;
  ShortString<32> PcModemAnswer;
  ShortString<32> PcModemDial;
  // A 138-byte area; the editor writes at most 32 characters and the rest is carried unchanged.
  ShortString<137> RemoteModemNumber;
  ShortString<254> SourceFile;
  std::uint8_t FileMode;
  std::uint8_t FileFlags;
  std::uint8_t Reserved530;
  ShortString<255> SourceDir;
  ShortString<16> NetAddress;
  std::uint16_t NetPort;
  std::uint8_t Reserved806;
  ShortString<64> LumoHost;
  std::uint16_t LumoPort;
  ShortString<64> DecoderFile;  // empty: the built-in decoder
  TKonfig Konfig;
};

struct TK5InstTable {
  TK5InstRec Rec[kK5InstCount];
};

#pragma pack(pop)

static_assert(sizeof(TK5Mem) == kK5MemSize);

static_assert(sizeof(TPortPrefixRule) == 49);
static_assert(offsetof(TPortPrefixRule, Pattern) == 0);
static_assert(offsetof(TPortPrefixRule, Mode) == 25);
static_assert(offsetof(TPortPrefixRule, Owner) == 26);
static_assert(offsetof(TPortPrefixRule, Plan) == 27);
static_assert(offsetof(TPortPrefixRule, TimeCorr) == 28);
static_assert(offsetof(TPortPrefixRule, PulseCorr) == 30);
static_assert(offsetof(TPortPrefixRule, ChargeCorr) == 32);
static_assert(offsetof(TPortPrefixRule, Prefix) == 40);

static_assert(sizeof(TKonfigPort) == 261);
static_assert(offsetof(TKonfigPort, LineName) == 0);
static_assert(offsetof(TKonfigPort, PortPlan) == 17);
static_assert(offsetof(TKonfigPort, PortTimeCorr) == 18);
static_assert(offsetof(TKonfigPort, PortPulseCorr) == 20);
static_assert(offsetof(TKonfigPort, PortChargeCorr) == 22);
static_assert(offsetof(TKonfigPort, PortOutPrefix) == 30);
static_assert(offsetof(TKonfigPort, PortInPrefix) == 39);
static_assert(offsetof(TKonfigPort, PortExtension) == 48);
static_assert(offsetof(TKonfigPort, PortPrefixRule) == 65);

static_assert(sizeof(TCentrala) == 645);
static_assert(offsetof(TCentrala, Nazwa) == 0);
static_assert(offsetof(TCentrala, Typ) == 49);
static_assert(offsetof(TCentrala, Wersja) == 82);
static_assert(offsetof(TCentrala, NagNam) == 115);
static_assert(offsetof(TCentrala, Korekta) == 643);
static_assert(offsetof(TCentrala, DefPort) == 644);

static_assert(sizeof(TKonfig) == kKonfigSize);
static_assert(offsetof(TKonfig, RBuf) == 0);
static_assert(offsetof(TKonfig, Port) == 4608);
static_assert(offsetof(TKonfig, Centrala) == 71424);

static_assert(sizeof(TK5InstRec) == kK5InstRecSize);
static_assert(offsetof(TK5InstRec, ComNr) == 0);
static_assert(offsetof(TK5InstRec, Reserved1) == 1);
static_assert(offsetof(TK5InstRec, LinkKind) == 2);
static_assert(offsetof(TK5InstRec, PcModemReset) == 3);
static_assert(offsetof(TK5InstRec, PcModemInit) == 36);
static_assert(offsetof(TK5InstRec, PcModemAnswer) == 69);
static_assert(offsetof(TK5InstRec, PcModemDial) == 102);
static_assert(offsetof(TK5InstRec, RemoteModemNumber) == 135);
static_assert(sizeof(ShortString<137>) == 138);
static_assert(offsetof(TK5InstRec, SourceFile) == 273);
static_assert(offsetof(TK5InstRec, FileMode) == 528);
static_assert(offsetof(TK5InstRec, FileFlags) == 529);
static_assert(offsetof(TK5InstRec, Reserved530) == 530);
static_assert(offsetof(TK5InstRec, SourceDir) == 531);
static_assert(offsetof(TK5InstRec, NetAddress) == 787);
static_assert(offsetof(TK5InstRec, NetPort) == 804);
static_assert(offsetof(TK5InstRec, Reserved806) == 806);
static_assert(offsetof(TK5InstRec, LumoHost) == 807);
static_assert(offsetof(TK5InstRec, LumoPort) == 872);
static_assert(offsetof(TK5InstRec, DecoderFile) == 874);
static_assert(offsetof(TK5InstRec, Konfig) == kK5InstOptionsSize);
static_assert(offsetof(TK5InstRec, Konfig) + offsetof(TKonfig, Port) == 5547);
static_assert(offsetof(TK5InstRec, Konfig) + offsetof(TKonfig, Centrala) == 72363);

static_assert(sizeof(TK5InstTable) == kK5InstTableSize);
static_assert(offsetof(TK5InstTable, Rec[1]) == kK5InstRecSize);
static_assert(offsetof(TK5InstTable, Rec[8]) == 8 * kK5InstRecSize);

// Every operation on a K5 recorder or link, and every copy or replacement of the whole instance
// table, runs under the settings store's K5AccessLock().

// Whole-table copies, under K5AccessLock, so that no reader sees a table half replaced.
void ReadK5InstTable(TK5InstTable& out);
void WriteK5InstTable(const TK5InstTable& in);
void ClearK5InstTable();

// The same for the client commands, which move the table as raw bytes: the copy is 657,072
// bytes; a replacement of any other length is refused and changes nothing.
std::vector<std::uint8_t> ReadK5InstTableBytes();
[[nodiscard]] bool WriteK5InstTableBytes(const void* data, std::size_t len);

// One record copied out or in; false for an instance outside 0-8.
[[nodiscard]] bool ReadK5InstRec(std::uint8_t inst, TK5InstRec& out);
[[nodiscard]] bool WriteK5InstRec(std::uint8_t inst, const TK5InstRec& in);
[[nodiscard]] bool ReadK5Konfig(std::uint8_t inst, TKonfig& out);
[[nodiscard]] bool WriteK5Konfig(std::uint8_t inst, const TKonfig& in);

// The record's lock: held only while bytes of the table are copied in or out; nothing else is
// taken while it is held. Users change a few fields of a record with UpdateK5InstRec.
struct K5InstTableLocks {
  static inline constinit Mutex Table{lock_ranks::kK5InstTable};
};
inline Mutex& K5InstTableLock() RETURN_CAPABILITY(K5InstTableLocks::Table) {
  return K5InstTableLocks::Table;
}

// The record itself, for code that holds K5InstTableLock; nullptr for an instance outside 0-8.
TK5InstRec* K5InstRecLocked(std::uint8_t inst) REQUIRES(K5InstTableLock());

// Runs f(TK5InstRec&) on one record under the table lock; f must be short and take no lock.
// False (f not run) for an instance outside 0-8.
template <class F>
bool UpdateK5InstRec(std::uint8_t inst, F&& f) {
  MutexLock lk(K5InstTableLock());
  TK5InstRec* r = K5InstRecLocked(inst);
  if (r == nullptr) return false;
  f(*r);
  return true;
}

// How the table came to be loaded.
enum class TK5InstLoad {
  Loaded,             // Rejestr.K5P (or one of its backup copies) was read
  Assembled,          // built from the per-instance files of the older layout and saved
  AssembledNotSaved,  // built from the older files, but Rejestr.K5P could not be written
};

// Loads Rejestr.K5P from the data folder; when it cannot be loaded, assembles the table from
// K5O.K5C/K5R.K5C (record 0) and K5O.PFn/K5R.PFn (records 1-8), each zero when it cannot be
// loaded, tells the operator and saves the result as Rejestr.K5P. Any of these files that is
// there but does not load is kept aside first (KeepDamagedFile), so the save cannot destroy it.
TK5InstLoad LoadK5InstTable(const std::string& dataFolder);

// Writes the whole table as Rejestr.K5P (mode 0600, with its store copy); a failure is journalled.
[[nodiscard]] bool SaveK5InstTable(const std::string& dataFolder);

}  // namespace orv
