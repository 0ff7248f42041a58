#include "core/UIsdnCallTable.h"

#include <cstring>
#include <mutex>

#include "core/URecordingState.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using Guard = MutexLock;

struct TeiEntry {
  TDateTime time;
  std::uint8_t tei;
  TIsdnCall calls[kIsdnCallSlots];
};

struct ChannelTable {
  TeiEntry entries[kIsdnTeiEntries];
  std::uint8_t lineCallFlag;
};

// Under RecordingStateLock(). Zero until start-up frees every entry and slot.
constinit ChannelTable gTables[kChannelCount]{};

TeiEntry* Entry(std::uint16_t channel, std::uint8_t tei) {
  if (!ValidChannel(channel) || tei >= kIsdnTeiEntries) return nullptr;
  return &gTables[channel - 1].entries[tei];
}

TIsdnCall* Call(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot) {
  TeiEntry* e = Entry(channel, tei);
  if (!e || slot >= kIsdnCallSlots) return nullptr;
  return &e->calls[slot];
}

// Everything of the call but its last-use time.
void FreeCall(TIsdnCall& c) {
  const TDateTime time = c.Time;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.Time = time;
  c.Crv = kIsdnCrvFree;
}

// One field of a call slot under the lock. The slot is packed: its fields are reached through
// the record itself, never through a pointer or reference to a member, which could be misaligned.
template <typename T, typename Read>
T GetCallField(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, T fallback, Read read) {
  TIsdnCall* c = Call(channel, tei, slot);
  if (!c) return fallback;
  Guard g(RecordingStateLock());
  return read(*c);
}
template <typename Write>
void SetCallField(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, Write write) {
  TIsdnCall* c = Call(channel, tei, slot);
  if (!c) return;
  Guard g(RecordingStateLock());
  write(*c);
}

template <typename Pick>
std::string GetCallNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, Pick pick) {
  TIsdnCall* c = Call(channel, tei, slot);
  if (!c) return {};
  Guard g(RecordingStateLock());
  return pick(*c).Get();
}
template <typename Pick>
void SetCallNumber(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot,
                   const std::string& number, Pick pick) {
  TIsdnCall* c = Call(channel, tei, slot);
  if (!c) return;
  const std::string ansi = ToAnsi(number);
  Guard g(RecordingStateLock());
  pick(*c).SetRaw(ansi);
}

}  // namespace

void ClearIsdnCallTables() {
  Guard g(RecordingStateLock());
  for (auto& t : gTables) {
    for (auto& e : t.entries) {
      e.time = 0;
      e.tei = kIsdnTeiFree;
      for (auto& c : e.calls) {
        std::memset(static_cast<void*>(&c), 0, sizeof c);
        c.Crv = kIsdnCrvFree;
      }
    }
    t.lineCallFlag = 0;
  }
}

TDateTime GetIsdnTeiTime(std::uint16_t channel, std::uint8_t tei) {
  TeiEntry* e = Entry(channel, tei);
  if (!e) return 0;
  Guard g(RecordingStateLock());
  return e->time;
}
void SetIsdnTeiTime(std::uint16_t channel, std::uint8_t tei, TDateTime t) {
  TeiEntry* e = Entry(channel, tei);
  if (!e) return;
  Guard g(RecordingStateLock());
  e->time = t;
}
std::uint8_t GetIsdnTei(std::uint16_t channel, std::uint8_t tei) {
  TeiEntry* e = Entry(channel, tei);
  if (!e) return kIsdnTeiFree;
  Guard g(RecordingStateLock());
  return e->tei;
}
void SetIsdnTei(std::uint16_t channel, std::uint8_t tei, std::uint8_t value) {
  TeiEntry* e = Entry(channel, tei);
  if (!e) return;
  Guard g(RecordingStateLock());
  e->tei = value;
}

TDateTime GetIsdnCallTime(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot) {
  return GetCallField<TDateTime>(ch, tei, slot, 0, [](TIsdnCall& c) { return c.Time; });
}
void SetIsdnCallTime(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot, TDateTime t) {
  SetCallField(ch, tei, slot, [t](TIsdnCall& c) { c.Time = t; });
}
std::uint16_t GetIsdnCallCrv(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot) {
  return GetCallField<std::uint16_t>(ch, tei, slot, kIsdnCrvFree, [](TIsdnCall& c) { return c.Crv; });
}
void SetIsdnCallCrv(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot, std::uint16_t crv) {
  SetCallField(ch, tei, slot, [crv](TIsdnCall& c) { c.Crv = crv; });
}
void SetIsdnCallCrvFlag(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot, std::uint8_t flag) {
  SetCallField(ch, tei, slot, [flag](TIsdnCall& c) { c.CrvFlag = flag; });
}
std::uint8_t GetIsdnCallBChannel(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot) {
  return GetCallField<std::uint8_t>(ch, tei, slot, 0, [](TIsdnCall& c) { return c.BChannel; });
}
void SetIsdnCallBChannel(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot, std::uint8_t b) {
  SetCallField(ch, tei, slot, [b](TIsdnCall& c) { c.BChannel = b; });
}
void SetIsdnCallIncoming(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot, std::uint8_t in) {
  SetCallField(ch, tei, slot, [in](TIsdnCall& c) { c.Incoming = in; });
}
std::string GetIsdnCallCalledNumber(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot) {
  return GetCallNumber(ch, tei, slot, [](TIsdnCall& c) -> ShortString<16>& { return c.CalledNumber; });
}
void SetIsdnCallCalledNumber(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot,
                             const std::string& n) {
  SetCallNumber(ch, tei, slot, n, [](TIsdnCall& c) -> ShortString<16>& { return c.CalledNumber; });
}
std::string GetIsdnCallCallingNumber(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot) {
  return GetCallNumber(ch, tei, slot, [](TIsdnCall& c) -> ShortString<16>& { return c.CallingNumber; });
}
void SetIsdnCallCallingNumber(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot,
                              const std::string& n) {
  SetCallNumber(ch, tei, slot, n, [](TIsdnCall& c) -> ShortString<16>& { return c.CallingNumber; });
}
std::string GetIsdnCallConnectedNumber(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot) {
  return GetCallNumber(ch, tei, slot, [](TIsdnCall& c) -> ShortString<16>& { return c.ConnectedNumber; });
}
void SetIsdnCallConnectedNumber(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot,
                                const std::string& n) {
  SetCallNumber(ch, tei, slot, n, [](TIsdnCall& c) -> ShortString<16>& { return c.ConnectedNumber; });
}
std::uint8_t GetIsdnCallConnected(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot) {
  return GetCallField<std::uint8_t>(ch, tei, slot, 0, [](TIsdnCall& c) { return c.Connected; });
}
void SetIsdnCallConnected(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot, std::uint8_t c) {
  SetCallField(ch, tei, slot, [c](TIsdnCall& r) { r.Connected = c; });
}
void SetIsdnCallStateTime(std::uint16_t ch, std::uint8_t tei, std::uint8_t slot, TDateTime t) {
  SetCallField(ch, tei, slot, [t](TIsdnCall& c) { c.StateTime = t; });
}

bool ReadIsdnCall(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot, TIsdnCall& out) {
  TIsdnCall* c = Call(channel, tei, slot);
  if (!c) return false;
  Guard g(RecordingStateLock());
  std::memcpy(static_cast<void*>(&out), c, sizeof out);
  return true;
}

void ClearIsdnCall(std::uint16_t channel, std::uint8_t tei, std::uint8_t slot) {
  TIsdnCall* c = Call(channel, tei, slot);
  if (!c) return;
  Guard g(RecordingStateLock());
  FreeCall(*c);
}

std::uint8_t GetDChannelCallFlag(std::uint16_t channel) {
  if (!ValidChannel(channel)) return 0;
  Guard g(RecordingStateLock());
  return gTables[channel - 1].lineCallFlag;
}
void SetDChannelCallFlag(std::uint16_t channel, std::uint8_t flag) {
  if (!ValidChannel(channel)) return;
  Guard g(RecordingStateLock());
  gTables[channel - 1].lineCallFlag = flag;
}

int SelectIsdnTei(std::uint16_t channel, std::uint8_t tei) {
  if (!ValidChannel(channel) || tei == kIsdnTeiFree) return -1;
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  TeiEntry* entries = gTables[channel - 1].entries;
  if (tei == kIsdnTeiBroadcast) {
    for (std::uint8_t i = 0; i < kIsdnTeiEntries; ++i) entries[i].time = now;
    return kIsdnAllTeiEntries;
  }
  int chosen = -1;
  for (std::uint8_t i = 0; i < kIsdnTeiEntries && chosen < 0; ++i)
    if (entries[i].tei == tei) chosen = i;
  for (std::uint8_t i = 0; i < kIsdnTeiEntries && chosen < 0; ++i)
    if (entries[i].tei == kIsdnTeiFree) chosen = i;
  if (chosen < 0) {
    // Smallest time, first of equals; no bound by "now", so entries stamped before the clock was
    // set back stay reachable.
    chosen = 0;
    for (std::uint8_t i = 1; i < kIsdnTeiEntries; ++i)
      if (entries[i].time < entries[chosen].time) chosen = i;
  }
  entries[chosen].tei = tei;
  entries[chosen].time = now;
  return chosen;
}

int SelectIsdnCall(std::uint16_t channel, std::uint8_t tei, std::uint16_t crv, std::uint8_t crvFlag) {
  TeiEntry* e = Entry(channel, tei);
  if (!e || crv == kIsdnCrvFree) return -1;
  const TDateTime now = Now();
  Guard g(RecordingStateLock());
  TIsdnCall* calls = e->calls;
  int chosen = -1;
  for (std::uint8_t i = 0; i < kIsdnCallSlots && chosen < 0; ++i)
    if (calls[i].Crv == crv) chosen = i;
  if (chosen < 0) {
    for (std::uint8_t i = 0; i < kIsdnCallSlots && chosen < 0; ++i)
      if (calls[i].Crv == kIsdnCrvFree) chosen = i;
    if (chosen < 0) {
      chosen = 0;
      for (std::uint8_t i = 1; i < kIsdnCallSlots; ++i)
        if (calls[i].Time < calls[chosen].Time) chosen = i;
    }
    FreeCall(calls[chosen]);
  }
  calls[chosen].Time = now;
  calls[chosen].Crv = crv;
  calls[chosen].CrvFlag = crvFlag;
  return chosen;
}

}  // namespace orv
