#include "billing/UFinishedCalls.h"

#include <unistd.h>

#include <cassert>
#include <cstring>
#include <mutex>

#include "billing/UFilterRules.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

// Under CallQueueLock.
TFinishedCallSlot g_slots[kFinishedCallSlots];
TFinishedProgress g_progress[kFinishedCallSlots];
int g_restored = 0;  // entries RestoreFinishedCall put back

void ZeroProgress(int i) { std::memset(&g_progress[i], 0, sizeof g_progress[i]); }

// A number of the signalling reduced to its last `digits` characters (none for 0 or above 16),
// passed through the conversion rules up to the first that applies, then the fallbacks.
std::string ExtensionFromSignal(const std::string& number, std::uint8_t digits,
                                const std::string (&rules)[8], const std::string& fallback,
                                const std::string& channelNumber) {
  std::string n;
  if (digits != 0 && digits <= 16)
    n = number.size() > digits ? number.substr(number.size() - digits) : number;
  for (const auto& rule : rules) {
    bool error = false;
    if (TranslateNumber(rule, n, error)) break;
  }
  if (n.empty()) n = fallback;
  if (n.empty()) n = channelNumber;
  if (n.empty()) n = "Isdn";
  return n;
}

void SetDialled(TRozRecEx& call, const std::string& number, bool pack) {
  if (pack)
    call.NumerWybrany.SetRaw(NumberToBCD(number));
  else
    call.NumerWybrany.Set(number);
}

// KodZakonczenia of the network's cause value of an outgoing call not connected; 0 leaves it.
std::uint8_t EndCodeOfCause(std::uint8_t cause) {
  switch (cause) {
    case 1: case 27: return kEndUnassigned;
    case 16: return kEndNormal;
    case 17: return kEndBusy;
    case 18: case 19: return kEndNoAnswer;
    default: return kEndNone;
  }
}

}  // namespace

TFinishedCallSlot ZeroFinishedCallSlot() {
  TFinishedCallSlot s;
  std::memset(&s, 0, sizeof s);
  return s;
}

void ClearFinishedCallSlotsUsed() {
  MutexLock lock(CallQueueLock());
  for (auto& s : g_slots) s.Used = 0;
  for (int i = 0; i < kFinishedCallSlots; ++i) ZeroProgress(i);
  g_restored = 0;
}

int CountUsedFinishedCallSlots() {
  int n = 0;
  for (const auto& s : g_slots) n += s.Used != 0;
  return n;
}

TQueueSettings ReadQueueSettings(const TRozRecEx& call, const TRecordingSlot& recording) {
  TQueueSettings s;
  const std::uint16_t channel = recording.Channel;
  s.IsdnVoipData = GetChannelIsdnVoipData(channel);
  s.AnalogClip = GetChannelAnalogClip(channel);
  s.ChannelNumber = GetChannelNumber(channel);
  s.DdiDigits = GetDdiDigits();
  s.CallingDigits = GetCallingNumberDigits();
  s.DefaultDdi = GetDefaultDdiNumber();
  s.DefaultCalling = GetDefaultCallingNumber();
  for (std::uint8_t i = 0; i < 8; ++i) {
    s.IncomingRules[i] = GetIncomingNumberRule(static_cast<std::uint8_t>(i + 1));
    s.OutgoingRules[i] = GetOutgoingNumberRule(static_cast<std::uint8_t>(i + 1));
  }
  s.PackDtmf = SpecialPackDtmf();
  const std::uint16_t callChannel = call.Channel;
  s.CaseInfo1 = GetChannelCaseInfo0(callChannel);
  s.CaseInfo2 = GetChannelCaseInfo1(callChannel);
  return s;
}

bool MergeRecordingIntoCall(TRozRecEx& call, const TRecordingSlot& recording,
                            const TQueueSettings& s) {
  const bool present = recording.Used != 0;
  if (present) call.IdRecord = recording.Signal.CallId;

  const TSignalRecord& sig = recording.Signal;
  const std::uint16_t crv = sig.Crv;
  if (present && s.IsdnVoipData != 0 && call.NumerWybrany.Raw() == kRecordingPlaceholder &&
      sig.Tei != 255 && crv != 0xFFFF) {
    const std::string called = sig.CalledNumber.Get(), calling = sig.CallingNumber.Get();
    if (sig.Reserved == kSignalKindDrop) return false;
    std::string dialled;
    if (sig.Reserved == kSignalKindExtension) {
      call.NumerAbonenta = sig.ExtraNumber;
      if (sig.Incoming) {
        call.TypRozmowy = kTypIncoming;
        dialled = calling;
        call.NumerDDI_MSN = sig.CalledNumber;
      } else {
        call.TypRozmowy = kTypOutgoing;
        dialled = called;
      }
    } else if (sig.Incoming) {
      call.TypRozmowy = 9;
      dialled = calling;
      call.NumerDDI_MSN = sig.CalledNumber;
      call.NumerAbonenta.Set(
          ExtensionFromSignal(called, s.DdiDigits, s.IncomingRules, s.DefaultDdi, s.ChannelNumber));
    } else {
      call.TypRozmowy = 8;
      dialled = called;
      call.NumerAbonenta.Set(ExtensionFromSignal(calling, s.CallingDigits, s.OutgoingRules,
                                                 s.DefaultCalling, s.ChannelNumber));
    }
    SetDialled(call, dialled, s.PackDtmf);
  }

  if (present && s.AnalogClip != 0) {
    const std::string clip = recording.Clip.Get(), dtmf = recording.Dtmf.Get();
    const std::uint8_t type = call.TypRozmowy;
    if (call.NumerWybrany.Length() == 0 && (type == kTypIncoming || type == kTypUnanswered))
      SetDialled(call, clip, s.PackDtmf);
    if (call.NumerWybrany.Raw() == kRecordingPlaceholder) {
      const std::int32_t samples = recording.RecordedSamples;
      // With a caller number, or more than 5 s of sound without one and without dialling: an
      // incoming call (perhaps without number).
      if (!clip.empty() || (samples > 40000 && dtmf.empty())) {
        call.TypRozmowy = kTypIncoming;
        call.LicznikDzwonkow = recording.RingCount;
        SetDialled(call, clip, s.PackDtmf);
        call.Notatka.SetRaw(recording.ClipName.Raw());
      } else if (!dtmf.empty()) {
        call.TypRozmowy = kTypOutgoing;
        SetDialled(call, dtmf, s.PackDtmf);
      }
    }
  }

  const std::uint16_t channel = call.Channel;
  if (call.TypRozmowy == kTypNotConnected && channel >= 1 && channel <= 256) {
    call.KodEnd1 = s.CaseInfo1;
    call.KodEnd2 = s.CaseInfo2;
    if (const std::uint8_t code = EndCodeOfCause(s.CaseInfo2)) call.KodZakonczenia = code;
  }
  return true;
}

QueueResult MakeFinishedCall(const TRozRecEx& call, const TRecordingSlot& recording,
                             const TMailRequest& mail, std::uint8_t mailFlag,
                             TFinishedCallSlot& out) {
  out = ZeroFinishedCallSlot();
  out.Call = call;
  if (!MergeRecordingIntoCall(out.Call, recording, ReadQueueSettings(call, recording))) {
    out = ZeroFinishedCallSlot();
    return QueueResult::Dropped;
  }
  out.Used = 1;
  out.Queued = Now();
  out.Recording = recording;
  if (recording.Used != 0 && recording.MailFlag != 0) {
    out.MailFlag = 1;
    out.Mail = recording.MailRequest;
  } else if (mailFlag != 0) {
    out.MailFlag = 1;
    out.Mail = mail;
  }
  return QueueResult::Queued;
}

bool StoreFinishedCallLocked(const TFinishedCallSlot& slot) {
  for (int i = 0; i < kFinishedCallSlots; ++i) {
    if (g_slots[i].Used != 0) continue;
    g_slots[i] = slot;
    ZeroProgress(i);
    return true;
  }
  return false;
}

QueueResult QueueFinishedCall(const TRozRecEx& call, const TRecordingSlot& recording,
                              const TMailRequest& mail, std::uint8_t mailFlag) {
  TFinishedCallSlot slot;
  if (MakeFinishedCall(call, recording, mail, mailFlag, slot) == QueueResult::Dropped) {
    DeleteFinishedRecordingFile(recording);
    return QueueResult::Dropped;
  }
  {
    MutexLock lock(CallQueueLock());
    if (!StoreFinishedCallLocked(slot)) return QueueResult::Full;
  }
  IncRegistrationsTotal();
  return QueueResult::Queued;
}

TRozRecEx BuildRecordingCallRecord(const TRecordingSlot& recording) {
  TRozRecEx r = ZeroRozRec();
  const std::uint16_t channel = recording.Channel;
  const std::string twoDigits = ZeroPad(channel, 2);
  r.Profil = 1;
  r.TypRozmowy = kTypRecordingOnly;
  r.DataRozmowy = recording.StartTime;
  r.NumerLinii = static_cast<std::uint8_t>(channel - 1);
  r.NazwaLinii.Set("Kanał=" + twoDigits + "   ");
  if (ValidChannel(channel)) {
    const std::string number = GetChannelNumber(channel);
    r.NumerAbonenta.Set(number.empty() ? "Kanał " + twoDigits : number);
  } else {
    r.NumerAbonenta.Set("Nieznany");
  }
  r.NumerWybrany.Set(kRecordingPlaceholder);
  r.KodKonta.Set(std::string(16, ' '));
  r.NazwaTaryfy.Set(std::string(16, ' '));
  r.NumerDDI_MSN.Set(std::string(15, ' '));
  const std::int32_t samples = recording.RecordedSamples;
  const std::int32_t seconds = samples > 0 ? samples / 8000 : 0;
  r.CzasTrwania = static_cast<std::uint16_t>(seconds > 65535 ? 65535 : seconds);
  r.IdRecord = recording.Signal.CallId;
  return r;
}

void DeleteFinishedRecordingFile(const TRecordingSlot& recording) {
  if (recording.Used != 0) ::unlink(recording.FileName.Get().c_str());
}

TFinishedCallSlot& FinishedCallSlotAt(int index) {
  assert(index >= 0 && index < kFinishedCallSlots);
  return g_slots[index];
}

int FindOldestFinishedCall(TDateTime now, TFinishedCallSlot& out, TFinishedProgress* progress) {
  std::memset(&out, 0, sizeof out);
  if (progress != nullptr) std::memset(progress, 0, sizeof *progress);
  MutexLock lock(CallQueueLock());
  int oldest = -1;
  TDateTime best = EncodeDateTime(2099, 1, 1);
  for (int i = 0; i < kFinishedCallSlots; ++i) {
    const TDateTime queued = g_slots[i].Queued;
    if (g_slots[i].Used != 0 && queued < best) {
      best = queued;
      oldest = i;
    }
  }
  if (oldest < 0 || best > now) return -1;
  out = g_slots[oldest];
  if (progress != nullptr) *progress = g_progress[oldest];
  return oldest;
}

void ClearFinishedCallSlot(int index) {
  if (index < 0 || index >= kFinishedCallSlots) return;
  MutexLock lock(CallQueueLock());
  std::memset(&g_slots[index], 0, sizeof g_slots[index]);
  ZeroProgress(index);
}

TFinishedProgress& FinishedProgressAt(int index) {
  assert(index >= 0 && index < kFinishedCallSlots);
  return g_progress[index];
}

void SetFinishedProgress(int index, const TFinishedProgress& progress) {
  if (index < 0 || index >= kFinishedCallSlots) return;
  MutexLock lock(CallQueueLock());
  if (g_slots[index].Used != 0) g_progress[index] = progress;
}

bool RestoreFinishedCall(const TFinishedCallSlot& slot, const TFinishedProgress& progress) {
  MutexLock lock(CallQueueLock());
  for (int i = 0; i < kFinishedCallSlots; ++i) {
    if (g_slots[i].Used != 0) continue;
    g_slots[i] = slot;
    g_slots[i].Used = 1;
    g_progress[i] = progress;
    g_progress[i].Recovered = 1;
    ++g_restored;
    return true;
  }
  return false;
}

int RestoredFinishedCalls() {
  MutexLock lock(CallQueueLock());
  return g_restored;
}

}  // namespace orv
