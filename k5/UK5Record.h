#pragma once
// The K5 recorder's 32-byte records and their decoding into call records: classes of a record,
// the packed date form, the digit stream of the four numbers, the instance's port settings,
// prefix rules and corrections, the account codes extensions log in with, the splitting of
// transferred calls, data frames and system events. Also the decoder's line table (the last call
// of each line and the account codes of each instance), saved by the collector as Rejestr.tmp.
//
// Everything here runs on the collector thread; the line table, the decoder ring and the
// push-back record of an instance are touched by that thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/ShortString.h"
#include "core/URozRecEx.h"

namespace orv {

inline constexpr std::size_t kK5EventSize = 32;

struct TK5Event {
  std::uint8_t B[kK5EventSize];
};
static_assert(sizeof(TK5Event) == kK5EventSize);

// The class of a record, from the top three bits of byte 0.
enum class TK5EventClass : std::uint8_t {
  Empty,        // 0x00-0x1F: the recorder's buffer is empty
  DataFrame,    // 0x20-0x3F: low five bits = n bytes of the exchange's data line follow
  Other,        // 0x40-0x5F
  SystemEvent,  // 0x60-0x7F: low five bits = event code, bytes 1-4 the recorder time stamp
  CallRecord,   // 0x80-0xFF
};
TK5EventClass K5EventClass(std::uint8_t byte0);

// Call-record layout.
inline constexpr std::uint8_t kK5CallBit = 0x80;       // byte 0
inline constexpr std::uint8_t kK5TransferBit = 0x40;   // byte 0
inline constexpr std::uint8_t kK5TimeStampBit = 0x80;  // byte 6
inline constexpr int kK5DigitNibbles = 34;             // bytes 15-31
inline constexpr std::uint8_t kK5NoNumber = 15;        // nibble of an absent number

// Recorder call types that the decoder treats specially, and the types it turns them into.
enum : std::uint8_t {
  kK5TypAlarm = 8,
  kK5TypLogin = 9,
  kK5TypLogout = 10,
  kK5TypTransfer = 11,
  kK5TypLoginOut = 18,   // TypRozmowy of a log-in record
  kK5TypLogoutOut = 19,  // TypRozmowy of a log-out record
};

// The packed date form of bytes 1-4 (years 2020-2039, no seconds). Bit 0 of byte 4 belongs to
// the duration and is kept.
struct TK5Date {
  int Year = 2020, Month = 1, Day = 1, Hour = 0, Minute = 0;
};
TK5Date K5DecodeDateForm(const std::uint8_t* b1to4);
// Writes the digits of each field into their bits; fields outside their digit ranges are cut to
// the bits the form has.
void K5EncodeDateForm(std::uint8_t* b1to4, const TK5Date& d);

// The digit stream: nibble k of bytes 15-31 (high nibble first).
std::uint8_t K5GetNibble(const std::uint8_t* event, int k);
void K5SetNibble(std::uint8_t* event, int k, std::uint8_t v);

// ---- The line table ----
inline constexpr int kK5AccountCodes = 512;
inline constexpr std::size_t kK5LineBlockSize = 148480;
inline constexpr std::size_t kK5LineTableSize = 1336320;
inline constexpr char kK5LineTableFile[] = "Rejestr.tmp";

#pragma pack(push, 1)
struct TK5AccountCode {
  ShortString<16> Extension;  // empty: a free entry
  ShortString<16> Code;
};
struct TK5LineBlock {
  TRozRecEx LastCall[256];  // by port
  TK5AccountCode AccountCodes[kK5AccountCodes];
};
struct TK5LineTable {
  TK5LineBlock Slot[9];  // slots 1-8 belong to the instances
};
#pragma pack(pop)
static_assert(sizeof(TK5AccountCode) == 34);
static_assert(offsetof(TK5LineBlock, AccountCodes) == 131072);
static_assert(sizeof(TK5LineBlock) == kK5LineBlockSize);
static_assert(sizeof(TK5LineTable) == kK5LineTableSize);

// The table's memory image, for the collector's load and save; zero when the process starts.
TK5LineTable& K5LineTable();
// One instance's block; nullptr for an instance outside 0-8.
TK5LineBlock* K5LineBlock(std::uint8_t inst);
void ClearK5LineTable();

// ---- Decoding ----

// Zeroes the record and copies the event into RawSource.
void K5EventToRecord(const TK5Event& event, TRozRecEx& record);

// Decodes the call record held in record.RawSource for the instance (0-8): 0 when it is not a
// call record (the record stays as it was), 1 decoded, -1 decoded but unusable (a correction
// would drive a counter below zero, or a transfer found no earlier call of its line, or the
// instance is out of range).
int K5DecodeCallRecord(std::uint8_t inst, TRozRecEx& record, bool usePcTime, bool keepLastCall);

// Clears the record; a data frame with bytes is stored (in the instance's data-frame buffer while
// ASCII registration is on, and appended to fileName in the data folder) and gives true.
bool K5StoreDataFrame(std::uint8_t inst, const TK5Event& event, TRozRecEx& record,
                      const std::string& fileName);

// Clears the record; the text of a system event (codes 1-4) goes to the journal with the moment
// the recorder stamped it.
void K5SystemEvent(std::uint8_t inst, const TK5Event& event, TRozRecEx& record);
// The journal text of a system event code; empty for codes without one.
std::string K5SystemEventText(std::uint8_t code);

// The moment a recorder time stamp (bytes 1-4, tenths of a second) denotes, from the recorder
// counter and PC tick the last buffer-state read took. A stamp later than now reads as now.
TDateTime K5EventTime(std::uint8_t inst, const TK5Event& event);
// The same from explicit values: the record's age in whole seconds is the recorder-side age at
// the read plus the PC time since the read, never below zero.
TDateTime K5StampTime(std::uint32_t stamp, std::uint32_t k5SysTime, std::uint32_t pcSysTime);

// Takes the oldest record of the instance's decoder ring and decodes it: 0 a record is ready,
// -1 the ring is empty or the record is not a call record, -2 the record is unusable.
int K5PopEvent(std::uint8_t inst, TRozRecEx& record);

// The instance letter of the raw file names: the character of "N12345678" at the index.
char K5InstanceLetter(std::uint8_t inst);

}  // namespace orv
