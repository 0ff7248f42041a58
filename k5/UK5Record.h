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

// The low five bits of byte 0 of a data frame (its byte count) and of a system event (its code).
inline constexpr std::uint8_t kK5ClassValueMask = 0x1F;

// ---- The call record's fields (bit 7 of byte 0 set), named once for the decoder here and for
// the SMDR decoder, which writes records of the same form. Multi-byte fields are big-endian; bit
// fields are mask and shift pairs.
inline constexpr std::size_t kK5RecFlags = 0;           // class, transfer, type bits 1-0, flags
inline constexpr std::uint8_t kK5CallBit = 0x80;
inline constexpr std::uint8_t kK5TransferBit = 0x40;
inline constexpr std::uint8_t kK5TypeLowMask = 0x30;    // call type bits 1-0
inline constexpr int kK5TypeLowShift = 4;
// The last-digit flags of numbers 1-4 (extension, dialled, account code, DDI/MSN).
inline constexpr std::uint8_t kK5LastDigitFlag[4] = {0x08, 0x04, 0x02, 0x01};
inline constexpr std::size_t kK5RecTime = 1;            // 4 bytes: the date form, or a stamp
inline constexpr std::size_t kK5RecDurationBit16 = 4;   // byte 4 bit 0: duration bit 16 (SMDR)
inline constexpr std::uint8_t kK5DurationBit16Mask = 0x01;
inline constexpr std::size_t kK5RecPort = 5;            // port (line) number
inline constexpr std::size_t kK5RecSource = 6;          // stamp flag, port owner, format header
inline constexpr std::uint8_t kK5TimeStampBit = 0x80;
inline constexpr std::uint8_t kK5OwnerMask = 0x70;
inline constexpr int kK5OwnerShift = 4;
inline constexpr std::uint8_t kK5HeaderMask = 0x0F;
inline constexpr std::size_t kK5RecRings = 7;           // type bits 3-2, ring count
inline constexpr std::uint8_t kK5TypeHighMask = 0xC0;
inline constexpr int kK5TypeHighShift = 6;
inline constexpr std::uint8_t kK5RingMask = 0x3F;
inline constexpr std::size_t kK5RecDuration = 8;        // 16 bits, seconds
inline constexpr std::size_t kK5RecPulses = 10;         // 16 bits, tariff pulses
inline constexpr std::size_t kK5RecCharge = 12;         // 24 bits, ten-thousandths
inline constexpr std::size_t kK5RecDigits = 15;         // 34 digit nibbles, high nibble first
inline constexpr int kK5DigitNibbles = 34;
inline constexpr std::uint8_t kK5NoNumber = 15;         // nibble of an absent number

// The 4-bit call type: bits 1-0 in byte 0, bits 3-2 in byte 7.
constexpr std::uint8_t K5RecordType(const std::uint8_t* r) {
  return static_cast<std::uint8_t>(((r[kK5RecRings] & kK5TypeHighMask) >> kK5TypeHighShift) << 2 |
                                   (r[kK5RecFlags] & kK5TypeLowMask) >> kK5TypeLowShift);
}
constexpr void K5SetRecordType(std::uint8_t* r, int t) {
  r[kK5RecFlags] = static_cast<std::uint8_t>((r[kK5RecFlags] & ~kK5TypeLowMask) |
                                             ((t & 3) << kK5TypeLowShift));
  r[kK5RecRings] = static_cast<std::uint8_t>((r[kK5RecRings] & ~kK5TypeHighMask) |
                                             (((t >> 2) & 3) << kK5TypeHighShift));
}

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

// Results of K5DecodeCallRecord.
inline constexpr int kK5NotCallRecord = 0;   // the record stays as it was
inline constexpr int kK5RecordDecoded = 1;
// Decoded but unusable: a correction would drive a counter below zero, a transfer found no
// earlier call of its line, or the instance is out of range.
inline constexpr int kK5RecordUnusable = -1;

// Decodes the call record held in record.RawSource for the instance (0-8).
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

// The instance letter of the raw file names: the character of "N12345678" at the index.
char K5InstanceLetter(std::uint8_t inst);

}  // namespace orv
