#include "k5/UCallQueue.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/UIsdnCallTable.h"
#include "core/UMonitorQueues.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "k5/UK5Intake.h"
#include "k6/UChannelRecording.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

using Lock = MutexLock;

TPendingCallSlot g_slots[kPendingCallSlots];  // under CallQueueLock
std::uint16_t g_counter = 1;                  // under CallQueueLock
// Free slots promised to producers that are still running the pairing stages; a producer stores
// into one of them, so no other producer may count them as free. Under CallQueueLock.
int g_reserved = 0;

struct BilMonitor {
  bool subscribed = false;
  TMonitorRingIndex index;
  TPendingCallSlot ring[kBilMonitorEntries];
};
BilMonitor g_bil;  // under MonitorBuffersLock

constexpr std::uint16_t kChannels = 256;

std::atomic<PairingRecordingAction> g_cut{nullptr};
std::atomic<PairingRecordingAction> g_off{nullptr};

void Cut(std::uint16_t c) {
  if (PairingRecordingAction f = g_cut.load()) {
    f(c);
  } else {
    ChannelRecBreak(c);
  }
}

void Off(std::uint16_t c) {
  if (PairingRecordingAction f = g_off.load()) {
    f(c);
  } else {
    ChannelRecOff(c);
  }
}

// Control modes the stages act on.
constexpr std::uint8_t kCmRecOffOnMatch = 13;
constexpr std::uint8_t kCmK5LineSmdr = 14;
constexpr std::uint8_t kCmIsdnSmdr = 15;
constexpr std::uint8_t kCmIsdnAuto = 6;
constexpr std::uint8_t kCmMultiIsdn = 18;
constexpr std::uint8_t kCmVoip = 21;
constexpr std::uint8_t kCmAuto = 22;
constexpr std::uint8_t kCmMultiIsdnBra = 23;

bool Has(const std::string& text, std::string_view what) {
  return text.find(what) != std::string::npos;
}

// What the stages need of a record, taken once.
struct RecInfo {
  bool internal = false;
  std::uint8_t typ = 0;
  std::uint8_t line = 0;
  std::string extension;  // NumerAbonenta
  std::string lineName;   // NazwaLinii
  std::string number;     // NumerWybrany, unpacked when the digits are packed
};

RecInfo InfoOf(const TRozRecEx& r) {
  RecInfo i;
  i.typ = r.TypRozmowy;
  i.internal = i.typ == kTypInternalOutgoing || i.typ == kTypInternalIncoming;
  i.line = r.NumerLinii;
  i.extension = r.NumerAbonenta.Get();
  i.lineName = r.NazwaLinii.Get();
  i.number = SpecialPackDtmf() ? BCDToNumber(r.NumerWybrany.Raw()) : r.NumerWybrany.Get();
  return i;
}

// A channel as a row sees it: the live channel, or a finished recording of it.
struct ChanInfo {
  std::uint16_t channel = 0;
  std::uint8_t control = 0;
  std::uint8_t pairing = 0;
  std::uint8_t k5Line = 0;
  std::string number;  // channel number
  std::string cti;     // CTI line
  std::string type;    // hardware type text
  bool incoming = false;
  std::string called;
  std::string calling;
  std::uint8_t bChannel = 0;
};

ChanInfo LiveChannel(std::uint16_t c) {
  ChanInfo ch;
  ch.channel = c;
  ch.control = GetChannelControlMode(c);
  ch.pairing = GetChannelPabxPairing(c);
  ch.k5Line = GetChannelK5Line(c);
  ch.number = GetChannelNumber(c);
  ch.cti = GetChannelCtiLine(c);
  ch.type = GetChannelType(c);
  ch.incoming = GetSignalIncoming(c) != 0;
  ch.called = GetSignalCalledNumber(c);
  ch.calling = GetSignalCallingNumber(c);
  ch.bChannel = GetSignalBChannel(c);
  return ch;
}

bool LiveCandidate(std::uint16_t c) {
  return GetChannelControlMode(c) != 0 && GetChannelPabxPairing(c) != 0 &&
         GetChannelRecordingActive(c) != 0;
}

ChanInfo SlotChannel(const TRecordingSlot& s) {
  ChanInfo ch;
  ch.channel = s.Channel;
  ch.control = GetChannelControlMode(s.Channel);
  ch.pairing = GetChannelPabxPairing(s.Channel);
  ch.k5Line = s.K5Line;
  ch.number = s.ChannelNumber.Get();
  ch.cti = s.CtiLine.Get();
  ch.type = GetChannelType(s.Channel);
  ch.incoming = s.Signal.Incoming != 0;
  ch.called = s.Signal.CalledNumber.Get();
  ch.calling = s.Signal.CallingNumber.Get();
  ch.bChannel = s.Signal.BChannel;
  return ch;
}

bool Near(const std::string& number, const std::string& other) {
  return FuzzyCompare(number, other) >= kNearNumberMinimum;
}

bool DirectionMatches(std::uint8_t typ, bool incoming) {
  return (typ == kTypOutgoing && !incoming) || (typ == kTypIncoming && incoming);
}

// Texts compared for equality must say something: two empty texts are no match.
bool Same(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

bool NearCall(const RecInfo& r, const ChanInfo& ch) {
  return DirectionMatches(r.typ, ch.incoming) && Near(r.number, ch.incoming ? ch.calling : ch.called);
}

bool AnyOf(std::uint8_t v, std::initializer_list<std::uint8_t> set) {
  for (std::uint8_t s : set)
    if (v == s) return true;
  return false;
}

enum class Row : char { None = 0, A = 'A', B = 'B', C = 'C', D = 'D', E = 'E', F = 'F', G = 'G',
                        H = 'H', I = 'I' };

// Rows A-I in order; the first that holds decides. liveOnly rows G and H apply to live channels.
Row MatchRow(const RecInfo& r, const ChanInfo& ch, bool live) {
  const std::uint8_t pm = ch.pairing;
  if (AnyOf(pm, {1, 6}) && r.line == ch.k5Line && !r.internal) return Row::A;
  if (AnyOf(pm, {2, 6}) && Same(r.extension, ch.number)) return Row::B;
  if (AnyOf(pm, {3, 6}) && Same(r.lineName, ch.cti) && !r.internal) return Row::C;
  if (pm == 4 && (Same(r.extension, ch.number) || Same(r.extension, ch.cti))) return Row::D;
  if (pm == 5 && Has(ch.type, "ISDN") && !r.internal &&
      AnyOf(ch.control, {kCmIsdnAuto, kCmIsdnSmdr, kCmMultiIsdn, kCmAuto}) && NearCall(r, ch))
    return Row::E;
  if (pm == 6 && !r.internal) {
    if (Has(ch.type, "ISDN")) {
      if (AnyOf(ch.control, {kCmIsdnSmdr, kCmMultiIsdn, kCmAuto}) && NearCall(r, ch)) return Row::F;
    } else if (Has(ch.type, "VOIP") && AnyOf(ch.control, {kCmVoip, kCmAuto}) &&
               (r.typ == kTypOutgoing || r.typ == kTypIncoming) &&
               (Near(r.number, ch.called) || Near(r.number, ch.calling))) {
      return Row::F;
    }
  }
  if (live && pm == 7 && ch.control == kCmMultiIsdnBra && !r.internal &&
      ((Has(ch.type, "ISDN BRA") && ch.bChannel >= 1 && ch.bChannel <= 2) ||
       (Has(ch.type, "ISDN PRA") && ch.bChannel >= 1 && ch.bChannel <= 31)) &&
      NearCall(r, ch))
    return Row::G;
  if (live && pm == 8 && ch.control == kCmVoip && !r.internal && Has(ch.type, "VOIP") &&
      ch.bChannel >= 1 && ch.bChannel <= 32)
    return Row::H;
  if (pm == 9 && ch.control == kCmVoip && !r.internal && Has(ch.type, "VOIP")) {
    const std::string n = r.number.empty() ? std::string("anonymous") : r.number;
    auto begins = [&](const std::string& p) { return !p.empty() && n.compare(0, p.size(), p) == 0; };
    if (begins(ch.called) || begins(ch.calling)) return Row::I;
  }
  return Row::None;
}

// The first part of a row: the channel could carry the record, so a "Lost" match must not guess.
bool RowFirstPart(const RecInfo& r, const ChanInfo& ch, bool live) {
  const std::uint8_t pm = ch.pairing;
  if (AnyOf(pm, {1, 6}) && r.line == ch.k5Line) return true;
  if (AnyOf(pm, {2, 6}) && Same(r.extension, ch.number)) return true;
  if (AnyOf(pm, {3, 6}) && Same(r.lineName, ch.cti)) return true;
  if (pm == 4 && (Same(r.extension, ch.number) || Same(r.extension, ch.cti))) return true;
  if (pm == 5 && Has(ch.type, "ISDN")) return true;
  if (pm == 6 && (Has(ch.type, "ISDN") || Has(ch.type, "VOIP"))) return true;
  if (!live) return false;
  if (pm == 7 && ch.control == kCmMultiIsdnBra) return true;
  if (pm == 8 && ch.control == kCmVoip && Has(ch.type, "VOIP") && ch.bChannel >= 1 &&
      ch.bChannel <= 32)
    return true;
  return false;
}

bool LostCandidate(const RecInfo& r, const ChanInfo& ch) {
  return ch.pairing == 9 && ch.control == kCmVoip && Has(ch.type, "VOIP") && !r.internal &&
         ch.called == "Lost" && ch.calling == "Lost";
}

void Pair(TPendingCallSlot& e, std::uint16_t channel) {
  e.PairingNumber = kPairingMatched;
  e.Record.Channel = channel;
}

void Watch(TPendingCallSlot& e, std::uint16_t channel) {
  e.TransferDeadline = Now() + GetChannelTransferTestTime(channel) * kOneSecond;
  e.Joined = GetJoinedCallsEnabled();
}

void StampIsdnCall(std::uint16_t c, TDateTime now) {
  SetSignalTime(c, now);
  const std::uint8_t code = GetSignalCallSlot(c);
  const std::uint8_t dch = GetSignalDChannel(c);
  const std::uint16_t carrier = dch >= 1 && dch != 0xFF ? dch : c;
  SetIsdnCallStateTime(carrier, static_cast<std::uint8_t>(code >> 5),
                       static_cast<std::uint8_t>(code & 0x1F), now);
}

bool CopySlot(int i, TRecordingSlot& out) {
  Lock g(CallQueueLock());
  const TRecordingSlot& s = RecordingSlotAt(i);
  if (s.Used == 0) return false;
  out = s;
  return true;
}

// Same integer value; a text that is no integer matches nothing.
std::optional<long long> IntValue(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool RuleApplies(const std::string& name, std::uint8_t typ) {
  for (int n = 0; n < 256; ++n) {
    if (GetRuleName(static_cast<std::uint8_t>(n)) != name) continue;
    if (typ <= 7 && typ % 2 == 0) return GetRuleOutgoing(static_cast<std::uint8_t>(n)) != 0;
    if (typ <= 7) return GetRuleIncoming(static_cast<std::uint8_t>(n)) != 0;
    return true;
  }
  return true;
}

// A dynamic group's additions: its name and its value, then one use less.
void UseDynGroup(TRozRecEx& record, std::uint8_t n) {
  AddRecordGroup(record, GetDynGroupName(n));
  const std::int32_t value = GetDynGroupValue(n);
  if (value != 0) record.IdRozmowcy = static_cast<std::uint32_t>(value);
}

}  // namespace

TPendingCallSlot ZeroPendingCallSlot() {
  TPendingCallSlot s;
  std::memset(&s, 0, sizeof s);
  return s;
}

// ---- the table ------------------------------------------------------------------------------

namespace {
int CountFreeSlotsLocked() {
  int n = 0;
  for (const auto& s : g_slots) n += s.State == kPendingFree;
  return n;
}
}  // namespace

void ClearPendingCallSlotsUsed() {
  Lock g(CallQueueLock());
  for (auto& s : g_slots) s.State = kPendingFree;
  g_counter = 1;
  g_reserved = 0;
}

int CountUsedPendingCallSlotsLocked() {
  int n = 0;
  for (const auto& s : g_slots) n += s.State != kPendingFree;
  return n;
}

int CountUsedPendingCallSlots() {
  Lock g(CallQueueLock());
  return CountUsedPendingCallSlotsLocked();
}

TPendingCallSlot& PendingCallSlotAt(int index) {
  return g_slots[static_cast<unsigned>(index) % kPendingCallSlots];
}

bool ReadPendingCallSlot(int index, TPendingCallSlot& out) {
  if (index < 0 || index >= kPendingCallSlots) {
    out = ZeroPendingCallSlot();
    return false;
  }
  Lock g(CallQueueLock());
  out = g_slots[index];
  return true;
}

void FreePendingCallSlot(int index) {
  if (index < 0 || index >= kPendingCallSlots) return;
  Lock g(CallQueueLock());
  g_slots[index].State = kPendingFree;
}

bool HasFreeQueueSlot() {
  Lock g(CallQueueLock());
  return CountFreeSlotsLocked() > g_reserved;
}

std::int32_t NextPairingNumberLocked() {
  const std::int32_t n = g_counter;
  if (++g_counter == 0) ++g_counter;
  return n;
}

void SetPairingRecordingActions(PairingRecordingAction cut, PairingRecordingAction off) {
  g_cut.store(cut);
  g_off.store(off);
}

void SetPairingCounter(std::uint16_t value) {
  Lock g(CallQueueLock());
  g_counter = value == 0 ? 1 : value;
}

// ---- queueing -------------------------------------------------------------------------------

bool QueueCallRecord(const TRozRecEx& record, std::uint8_t profile, std::uint64_t intakeTicket) {
  TPendingCallSlot e = ZeroPendingCallSlot();
  const TDateTime now = Now();
  e.State = kPendingWaiting;
  e.PairingNumber = kPairingNoChannel;
  e.Record = record;
  e.Record.Profil = profile;
  e.WaitDeadline = now + GetBillingDelayTime() * kOneSecond;
  e.StartEstimate = now - e.Record.CzasTrwania * kOneSecond;

  // A slot is promised before the stages run: they cut or stop the matched channel's recording,
  // and a record refused afterwards comes back (the collector and the scripts offer it again),
  // so each refusal would cut the same live recording once more.
  {
    Lock g(CallQueueLock());
    if (CountFreeSlotsLocked() <= g_reserved) return false;
    ++g_reserved;
  }

  if (PairLiveChannel(e) && PairFinishedRecording(e) && PairLostLiveChannel(e)) {
    PairLostRecording(e);
  }

  bool stored = false;
  {
    Lock g(CallQueueLock());
    --g_reserved;
    for (auto& s : g_slots) {
      if (s.State != kPendingFree) continue;
      s = e;
      stored = true;
      // In the same hold: the call journal finds the record in one place, never in two.
      DropK5IntakeLocked(intakeTicket);
      break;
    }
  }
  if (stored) PutBilMonitor(e);
  return stored;
}

bool PairLiveChannel(TPendingCallSlot& e) {
  const RecInfo r = InfoOf(e.Record);
  for (std::uint16_t c = 1; c <= kChannels; ++c) {
    if (!LiveCandidate(c)) continue;
    const ChanInfo ch = LiveChannel(c);
    const Row row = MatchRow(r, ch, true);
    if (row == Row::None) continue;
    Pair(e, c);
    if (row == Row::A || row == Row::C) Watch(e, c);
    switch (row) {
      case Row::A:
      case Row::B:
      case Row::C:
      case Row::D:
        if (ch.control == kCmRecOffOnMatch) {
          Off(c);
        } else if (AnyOf(ch.control, {kCmK5LineSmdr, kCmIsdnSmdr, kCmMultiIsdn})) {
          Cut(c);
        } else if (row != Row::D && ch.control == kCmAuto &&
                   (Has(ch.type, "ANAL") || Has(ch.type, "ISDN"))) {
          Cut(c);
        }
        break;
      case Row::E:
      case Row::F:
        Cut(c);
        StampIsdnCall(c, Now());
        break;
      default:
        Cut(c);
        break;
    }
    return false;
  }
  return true;
}

bool PairFinishedRecording(TPendingCallSlot& e) {
  const RecInfo r = InfoOf(e.Record);
  TRecordingSlot s;
  for (int i = 0; i < kRecordingSlots; ++i) {
    if (!CopySlot(i, s)) continue;
    const ChanInfo ch = SlotChannel(s);
    if (ch.control == 0 || ch.pairing == 0) continue;
    const Row row = MatchRow(r, ch, false);
    if (row == Row::None) continue;
    Pair(e, s.Channel);
    if (row == Row::A || row == Row::C) Watch(e, s.Channel);
    return false;
  }
  return true;
}

bool PairLostLiveChannel(TPendingCallSlot& e) {
  const RecInfo r = InfoOf(e.Record);
  std::uint16_t best = 0;
  std::uint16_t bestDistance = 0;
  for (std::uint16_t c = 1; c <= kChannels; ++c) {
    if (!LiveCandidate(c)) continue;
    const ChanInfo ch = LiveChannel(c);
    if (RowFirstPart(r, ch, true)) return false;
    if (!LostCandidate(r, ch)) continue;
    const std::uint16_t d = SecondsBetween16(e.StartEstimate, GetSignalTime(c));
    if (best == 0 || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  if (best == 0 || bestDistance >= kLostCallMaxSeconds) return true;
  Pair(e, best);
  Cut(best);
  SetSignalTime(best, Now());
  return false;
}

bool PairLostRecording(TPendingCallSlot& e) {
  const RecInfo r = InfoOf(e.Record);
  std::uint16_t best = 0;
  std::uint16_t bestDistance = 0;
  TRecordingSlot s;
  for (int i = 0; i < kRecordingSlots; ++i) {
    if (!CopySlot(i, s)) continue;
    ChanInfo ch = SlotChannel(s);
    if (ch.control == 0 || ch.pairing == 0) continue;
    if (RowFirstPart(r, ch, false)) return false;
    ch.pairing = s.PairingMode;  // the "Lost" call is the slot's own
    if (!LostCandidate(r, ch)) continue;
    const std::uint16_t d = SecondsBetween16(e.StartEstimate, s.StartTime);
    if (best == 0 || d < bestDistance || (d == bestDistance && s.Channel < best)) {
      best = s.Channel;
      bestDistance = d;
    }
  }
  if (best == 0 || bestDistance >= kLostCallMaxSeconds) return true;
  Pair(e, best);
  return false;
}

// ---- enrichment -----------------------------------------------------------------------------

bool AddRecordGroup(TRozRecEx& record, const std::string& name) {
  for (auto& g : record.Grupa) {
    if (g.Length() != 0) continue;
    g.Set(name);
    return true;
  }
  return false;
}

void AddDynamicGroups(TRozRecEx& record) {
  const std::string extension = record.NumerAbonenta.Get();
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    const std::uint8_t state = GetDynGroupState(n);
    if (state == 1) {
      const std::string number = GetDynGroupNumber(n);
      if (number.empty() || number != extension) continue;
      const std::uint8_t flag = GetDynGroupFlag(n);
      if (flag >= 1 && flag <= 31) {
        UseDynGroup(record, n);
        DecDynGroupTtl(n);
        if (GetDynGroupTtl(n) == 0) ClearDynGroup(n);
      } else if (flag == 32) {
        UseDynGroup(record, n);
        SetDynGroupState(n, 2);
        SetDynGroupFlag(n, 0);
        SetDynGroupRecordId(n, static_cast<std::int32_t>(record.TapiId));
        SetDynGroupTtl(n, 31);
      } else {
        ClearDynGroup(n);
      }
    } else if (state == 2) {
      const std::int32_t link = GetDynGroupRecordId(n);
      if (link == 0 || link != static_cast<std::int32_t>(record.TapiId)) continue;
      const int left = GetDynGroupTtl(n) - 1;
      if (left < 0 || left > 30) {
        ClearDynGroup(n);
        continue;
      }
      UseDynGroup(record, n);
      DecDynGroupTtl(n);
      if (GetDynGroupTtl(n) == 0) ClearDynGroup(n);
    }
  }
}

void AddNumberGroups(TRozRecEx& record) {
  const std::string extension = record.NumerAbonenta.Get();
  for (int i = 0; i < 256; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    if (GetNumberGroupName(n) != extension) continue;
    for (int m = 0; m < 8; ++m) {
      const std::string name = GetNumberGroupNumber(n, m);
      if (!name.empty() && RuleApplies(name, record.TypRozmowy)) AddRecordGroup(record, name);
    }
    return;
  }
}

void AddOperatorGroups(TRozRecEx& record) {
  const std::string extension = record.NumerAbonenta.Get();
  const TDateTime now = Now();
  std::string key;
  for (std::uint16_t c = 1; c <= kChannels && key.empty(); ++c) {
    if (GetChannelNumber(c) != extension) continue;
    if (!AnyOf(GetChannelPabxPairing(c), {2, 6})) continue;
    if (!(GetPeerExpiry(c) > now)) continue;
    key = GetPeerKey(c);
  }
  if (key.empty()) return;
  for (std::uint16_t a = 0; a < 512; ++a) {
    const std::array<std::uint8_t, 16> k = GetAccountKeyPtr(a);
    if (KeyRecordToHex(k.data()) != key) continue;
    record.Osoba.Set(GetAccountLogin(a));
    for (int m = 0; m < 8; ++m) {
      const std::string name = GetAccountGroup(a, m);
      if (!name.empty() && RuleApplies(name, record.TypRozmowy)) AddRecordGroup(record, name);
    }
    return;
  }
}

// ---- the passes -----------------------------------------------------------------------------

void BreakJoinedCalls() {
  if (GetJoinedCallsEnabled() == 0) return;
  for (int i = 0; i < kPendingCallSlots; ++i) {
    TRozRecEx record;
    {
      Lock g(CallQueueLock());
      const TPendingCallSlot& s = g_slots[i];
      if (s.State != kPendingWaiting || s.PairingNumber != kPairingMatched || s.Joined == 0 ||
          !(s.TransferDeadline < Now()))
        continue;
      record = s.Record;
    }
    const std::string lineName = record.NazwaLinii.Get();
    for (std::uint16_t c = 1; c <= kChannels; ++c) {
      const std::uint8_t cm = GetChannelControlMode(c);
      if (AnyOf(cm, {kCmK5LineSmdr, kCmIsdnSmdr, kCmMultiIsdn, kCmAuto})) continue;
      const std::uint8_t pm = GetChannelPabxPairing(c);
      const bool byLine = record.NumerLinii == GetChannelK5Line(c) && AnyOf(pm, {1, 6});
      const bool byCti = AnyOf(pm, {3, 6}) && Same(lineName, GetChannelCtiLine(c));
      if (!(byLine || byCti) || GetChannelRecordingActive(c) == 0) continue;
      Cut(c);
      Lock g(CallQueueLock());
      TPendingCallSlot& s = g_slots[i];
      // The slot may have been taken and reused while the lock was free.
      if (s.State == kPendingWaiting && std::memcmp(&s.Record, &record, sizeof record) == 0)
        s.Joined = 0;
      break;
    }
  }
}

namespace {

// What the number assignment compares of a pending slot, taken once per pass.
struct PendingView {
  int slot;
  std::uint8_t line;
  bool internal;
  std::uint8_t typ;
  std::uint16_t channel;
  std::string extension;
  std::optional<long long> lineValue;
  std::string number;
};

bool ModeMatches(std::uint8_t mode, const PendingView& p, const TRecordingSlot& s,
                 const std::string& chNumber, const std::string& cti,
                 const std::optional<long long>& ctiValue, const std::string& called,
                 const std::string& calling) {
  auto m1 = [&] { return p.line == s.K5Line; };
  auto m2 = [&] { return Same(p.extension, chNumber); };
  auto m3 = [&] { return p.lineValue && ctiValue && *p.lineValue == *ctiValue; };
  auto m5 = [&] {
    const bool incoming = s.Signal.Incoming != 0;
    return DirectionMatches(p.typ, incoming) && Near(p.number, incoming ? calling : called);
  };
  switch (mode) {
    case 1: return m1();
    case 2: return m2();
    case 3: return m3();
    case 4: return m2() || Same(p.extension, cti);
    case 5: return m5();
    case 6: return m1() || m2() || m3() || p.channel == s.Channel || m5();
    case 7:
    case 8:
    case 9: return p.channel == s.Channel;
    default: return false;
  }
}

}  // namespace

void AssignPairingNumbers() {
  const bool packed = SpecialPackDtmf();
  Lock g(CallQueueLock());
  const TDateTime now = Now();
  std::array<PendingView, kPendingCallSlots> views;
  int count = 0;
  for (int i = 0; i < kPendingCallSlots; ++i) {
    const TPendingCallSlot& s = g_slots[i];
    if (s.State != kPendingWaiting || s.PairingNumber != kPairingMatched || !(s.WaitDeadline > now))
      continue;
    PendingView& v = views[count++];
    const TRozRecEx& r = s.Record;
    v.slot = i;
    v.line = r.NumerLinii;
    v.typ = r.TypRozmowy;
    v.internal = v.typ == kTypInternalOutgoing || v.typ == kTypInternalIncoming;
    v.channel = r.Channel;
    v.extension = r.NumerAbonenta.Get();
    v.lineValue = IntValue(r.NazwaLinii.Raw());
    v.number = packed ? BCDToNumber(r.NumerWybrany.Raw()) : r.NumerWybrany.Get();
  }
  if (count == 0) return;
  for (int k = 0; k < kRecordingSlots; ++k) {
    TRecordingSlot& s = RecordingSlotAt(k);
    if (s.Used == 0 || !(s.PairingNumber == 0 || s.PairingMode == 4) || !(s.PairingDeadline > now))
      continue;
    const std::string chNumber = s.ChannelNumber.Get();
    const std::string cti = s.CtiLine.Get();
    const std::optional<long long> ctiValue = IntValue(s.CtiLine.Raw());
    const std::string called = s.Signal.CalledNumber.Get();
    const std::string calling = s.Signal.CallingNumber.Get();
    for (int j = 0; j < count; ++j) {
      const PendingView& p = views[j];
      TPendingCallSlot& e = g_slots[p.slot];
      if (e.PairingNumber != kPairingMatched) continue;  // paired earlier in this pass
      if (!ModeMatches(s.PairingMode, p, s, chNumber, cti, ctiValue, called, calling)) continue;
      if (s.PairingMode == 4 && s.PairingNumber > 0) {
        e.PairingNumber = s.PairingNumber;
      } else {
        const std::int32_t n = NextPairingNumberLocked();
        e.PairingNumber = n;
        s.PairingNumber = n;
      }
    }
  }
}

// ---- the Bil monitor ------------------------------------------------------------------------

void StartBilMonitor() {
  Lock g(MonitorBuffersLock());
  g_bil.subscribed = true;
  g_bil.index.Reset();
}

void StopBilMonitor() {
  Lock g(MonitorBuffersLock());
  g_bil.subscribed = false;
  g_bil.index.Reset();
}

bool BilMonitorSubscribed() {
  Lock g(MonitorBuffersLock());
  return g_bil.subscribed;
}

bool ReadBilMonitor(TPendingCallSlot& out) {
  out = ZeroPendingCallSlot();
  Lock g(MonitorBuffersLock());
  std::uint8_t at = 0;
  if (!g_bil.subscribed || !g_bil.index.Take(at)) return false;
  out = g_bil.ring[at];
  return true;
}

void PutBilMonitor(const TPendingCallSlot& entry) {
  bool firstDrop = false;
  {
    Lock g(MonitorBuffersLock());
    if (!g_bil.subscribed) return;
    TPendingCallSlot& place = g_bil.ring[g_bil.index.Put(firstDrop)];
    place = entry;
    BlankMailCredentials(place.MailRequest);
  }
  if (firstDrop) WriteOvlLog("Monitor bilingu: czytelnik nie nadąża, najstarsze wpisy pominięte", 0);
}

std::uint32_t BilMonitorDropped() {
  Lock g(MonitorBuffersLock());
  return g_bil.index.dropped;
}

}  // namespace orv
