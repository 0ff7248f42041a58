#pragma once
// What the ISDN decoder knows of the calls on each channel's D-channel: per channel 8 terminal
// (TEI) entries of 32 call slots each, and the line call flag. Memory only, part of the recording
// state and under RecordingStateLock(); every field, also the single bytes, is read and written
// under it, so a whole-slot copy never sees a half-written call.
//
// Channel (1-256), TEI entry (0-7) and call slot (0-31) are checked: getters give 0 (an empty text,
// a free CRV) and setters change nothing for a number out of range.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/ShortString.h"

namespace orv {

inline constexpr std::uint8_t kIsdnTeiEntries = 8;
inline constexpr std::uint8_t kIsdnCallSlots = 32;
inline constexpr std::uint8_t kIsdnTeiFree = 255;
inline constexpr std::uint8_t kIsdnTeiBroadcast = 127;
inline constexpr std::uint16_t kIsdnCrvFree = 0xFFFF;

#pragma pack(push, 1)
// One call of a terminal. Memory only; copied out whole for the channel's current call.
struct TIsdnCall {
  TDateTime Time;                   // last selected; orders the slots for reuse; 0 after release
  std::uint16_t Crv;                // call reference value, 0xFFFF = free
  std::uint8_t CrvFlag;             // the call-reference flag of the call
  std::uint8_t BChannel;            // from the channel identification element
  std::uint8_t Incoming;            // 1 = incoming call
  ShortString<16> CalledNumber;
  ShortString<16> CallingNumber;
  ShortString<16> ConnectedNumber;
  std::uint8_t Connected;           // 1 once connected
  TDateTime StateTime;              // last state change of the call
  std::uint8_t Reserved;            // pads the slot to its 74 bytes
};
#pragma pack(pop)
static_assert(sizeof(TIsdnCall) == 74);
static_assert(offsetof(TIsdnCall, Crv) == 8);
static_assert(offsetof(TIsdnCall, CalledNumber) == 13);
static_assert(offsetof(TIsdnCall, Connected) == 64);
static_assert(offsetof(TIsdnCall, StateTime) == 65);

// Frees every TEI entry (time 0, TEI 255) and every call slot of all 256 channels and clears the
// line call flags. Start-up calls it before any thread runs.
void ClearIsdnCallTables();

TDateTime GetIsdnTeiTime(std::uint16_t channel, std::uint8_t tei);
void SetIsdnTeiTime(std::uint16_t channel, std::uint8_t tei, TDateTime t);
// The TEI held by entry `tei` (0-7); 255 = free (also for numbers out of range).
std::uint8_t GetIsdnTei(std::uint16_t channel, std::uint8_t tei);
void SetIsdnTei(std::uint16_t channel, std::uint8_t tei, std::uint8_t value);

TDateTime GetIsdnCallTime(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);
void SetIsdnCallTime(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, TDateTime t);
// 0xFFFF (free) also for numbers out of range.
std::uint16_t GetIsdnCallCrv(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);
void SetIsdnCallCrv(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, std::uint16_t crv);
void SetIsdnCallCrvFlag(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                        std::uint8_t flag);
std::uint8_t GetIsdnCallBChannel(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);
void SetIsdnCallBChannel(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                         std::uint8_t bchannel);
void SetIsdnCallIncoming(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                         std::uint8_t incoming);
std::string GetIsdnCallCalledNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);
void SetIsdnCallCalledNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                             const std::string& number);
std::string GetIsdnCallCallingNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);
void SetIsdnCallCallingNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                              const std::string& number);
std::string GetIsdnCallConnectedNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);
void SetIsdnCallConnectedNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                                const std::string& number);
std::uint8_t GetIsdnCallConnected(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);
void SetIsdnCallConnected(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                          std::uint8_t connected);
void SetIsdnCallStateTime(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, TDateTime t);

// Copies the whole slot. False (out untouched) for numbers out of range.
bool ReadIsdnCall(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, TIsdnCall& out);
// Frees the slot: CRV 0xFFFF, everything else but the last-use time cleared.
void ClearIsdnCall(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot);

std::uint8_t GetDChannelCallFlag(std::uint16_t channel);
void SetDChannelCallFlag(std::uint16_t channel, std::uint8_t flag);

// The TEI entry a frame of TEI `tei` goes to, in one hold of the lock: the entry that holds the
// TEI, else the first free entry, else the entry with the smallest last frame time (the first of
// equals, whatever the clock did meanwhile). The entry gets the TEI and now as its time. The
// broadcast TEI 127 stamps all 8 entries and gives kIsdnAllTeiEntries. -1 for a channel out of
// range or the free marker 255.
inline constexpr int kIsdnAllTeiEntries = kIsdnTeiEntries;
int SelectIsdnTei(std::uint16_t channel, std::uint8_t tei);

// The call slot of entry `tei` for a call reference, in one hold of the lock: the slot that holds
// the CRV, else the first free slot, else the slot with the smallest last-use time (the first of
// equals). A slot taken from another call is cleared first, so nothing of that call carries over.
// The slot gets now, the CRV and the CRV flag. -1 for numbers out of range or the free marker
// 0xFFFF.
int SelectIsdnCall(std::uint16_t channel, std::uint8_t tei, std::uint16_t crv, std::uint8_t crvFlag);

}  // namespace orv
