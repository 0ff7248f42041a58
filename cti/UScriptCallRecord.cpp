#include "cti/UScriptCallRecord.h"

#include <array>
#include <cstring>
#include <deque>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/ULogSys.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "cti/UScriptChannelOps.h"

namespace orv {
namespace {

// Held records per channel; touched only by the engine thread.
std::array<std::deque<TRozRecEx>, kChannelCount>& Held() {
  static auto* held = new std::array<std::deque<TRozRecEx>, kChannelCount>();
  return *held;
}

bool BlanksOnly(std::string_view s) {
  return !s.empty() && s.find_first_not_of(' ') == std::string_view::npos;
}

void FillCommon(TRozRecEx& r, std::uint16_t channel) {
  std::memset(&r, 0, sizeof r);
  r.DataRozmowy = Now();
  r.NumerLinii = static_cast<std::uint8_t>(channel - 1);
  r.NazwaLinii.Set(ScriptRecordLineName(channel));
}

bool Offer(const TRozRecEx& record) {
  const auto queue = ScriptChannelOps().QueueCallRecord;
  if (queue == nullptr || !queue(record)) return false;
  IncCallsTotal();
  return true;
}

}  // namespace

std::string ScriptRecordLineName(std::uint16_t channel) {
  return "Program=" + IntToStrPad(channel, 2, '0') + " ";
}

void BuildProgramCallRecord(TRozRecEx& r, std::uint16_t channel, std::uint8_t kind,
                            const std::string& comment) {
  FillCommon(r, channel);
  r.TypRozmowy = kind;
  std::string sub = GetScriptCallSubscriber(channel);
  if (sub.empty() || (sub.size() <= 4 && BlanksOnly(sub))) sub = "W8";
  r.NumerAbonenta.Set(sub);
  if (kind == kScriptRecordComment) {
    r.NumerWybrany.Set(comment);
  } else {
    std::string number = ToAnsi(GetScriptCallNumber(channel));
    if (SpecialPackDtmf()) number = NumberToBCD(number);
    r.NumerWybrany.SetRaw(number);
  }
  r.KodKonta.Set(GetScriptCallAccount(channel));
  r.CzasTrwania = GetScriptCallDuration(channel);
  r.NazwaTaryfy.SetRaw("                ");
  r.Notatka.Set(GetScriptCallNote(channel));
}

void BuildLoginRecord(TRozRecEx& r, std::uint16_t channel, std::uint8_t kind,
                      const std::string& login) {
  FillCommon(r, channel);
  r.TypRozmowy = kind;
  r.NumerAbonenta.Set(GetChannelNumber(channel));
  r.NumerWybrany.SetRaw(kind == kScriptRecordLogin ? "{  Logowanie   }" : "{ Wylogowanie  }");
  r.KodKonta.Set(GetScriptCallAccount(channel));
  r.Notatka.Set(GetScriptCallNote(channel));
  r.Osoba.Set(login);
}

std::string LoginNameForKey(const std::string& keyId) {
  const auto lookup = ScriptChannelOps().LoginNameForKey;
  return lookup != nullptr && !keyId.empty() ? lookup(keyId) : std::string();
}

void FlushHeldScriptRecords(std::uint16_t channel) {
  if (!ValidChannel(channel)) return;
  auto& held = Held()[channel - 1];
  while (!held.empty() && Offer(held.front())) held.pop_front();
}

bool QueueScriptCallRecord(std::uint16_t channel, const TRozRecEx& record) {
  if (!ValidChannel(channel)) return false;
  FlushHeldScriptRecords(channel);
  auto& held = Held()[channel - 1];
  if (held.empty() && Offer(record)) return true;
  if (held.size() < kHeldScriptRecords) {
    held.push_back(record);
    return false;
  }
  (void)WriteSystemLogLine("Kanał " + std::to_string(channel) +
                           ": kolejka rekordów pełna, rekord programu odrzucony");
  return false;
}

std::size_t HeldScriptRecordCount(std::uint16_t channel) {
  return ValidChannel(channel) ? Held()[channel - 1].size() : 0;
}

void ClearHeldScriptRecords() {
  for (auto& h : Held()) h.clear();
}

}  // namespace orv
