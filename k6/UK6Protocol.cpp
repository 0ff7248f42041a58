/*
 * Frames commands for a K6 unit into one output ring, keeps the unit's schedule and holds the
 * answers that other threads poll. A command is framed and queued under the ring's lock, then the
 * link thread is woken, which drains the ring with TakeOutput. ResetAnswers clears the time bases
 * and StartUnit sets them. The step methods measure from these bases, and IdleWaitMs works out
 * from the same ones how long the thread may sleep.
 */
#include "k6/UK6Protocol.h"

#include <cstring>

#include "core/DateTime.h"
#include "core/ULogSys.h"
#include "k6/UK6Codes.h"

namespace orv {
namespace {

// The tick is cut to 32 bits and wraps after about 49.7 days. The unsigned difference in Since
// stays right across the wrap: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
std::uint32_t Tick() { return static_cast<std::uint32_t>(TickMs()); }
// Milliseconds from then to now on the 32-bit tick, compared unsigned.
std::uint32_t Since(std::uint32_t then) { return Tick() - then; }

}  // namespace

// layout and audio are kept by reference and must outlive this object. Each assembly buffer takes
// 256 x 4,096 bytes, 1 MiB for each direction.
TK6Protocol::TK6Protocol(TK6UnitLayout& layout, TK6AudioHandOff& audio)
    : layout_(layout),
      audio_(audio),
      BufDRxChans(std::make_unique<std::uint8_t[]>(256 * kK6DChanAssembly)),
      BufDTxChans(std::make_unique<std::uint8_t[]>(256 * kK6DChanAssembly)) {}

TK6Protocol::~TK6Protocol() = default;

// ---------------------------------------------------------------- command side

void TK6Protocol::SendCommand(std::uint8_t Stream, std::uint8_t Rozk, std::uint8_t Chan,
                              std::uint16_t Count, const std::uint8_t* Data) {
  std::uint8_t buf[kK6FrameBuf];
  // Taken before ouSubProt_ is read, so FollowLayout cannot change the protocol between the
  // framing and the insertion, and frames of different threads do not mix.
  MutexLock lock(out_.CriticTx);
  const std::uint8_t prot = Stream < kSubStreams ? ouSubProt_[Stream] : 0;
  const std::size_t n = FrameK6Command(Stream, Rozk, Chan, Count, Data, prot, buf);
  if (n) (void)out_.InsertCommand(buf, static_cast<std::uint16_t>(n));  // a full ring drops it
  linkWake_.Signal();
}

void TK6Protocol::SendData(std::uint8_t Stream, std::uint16_t Count, const std::uint8_t* Data) {
  MutexLock lock(out_.CriticTx);
  // Data goes out on streams of protocol 8 alone; for others the call ends without a sign to the
  // caller.
  if (Stream >= kSubStreams || ouSubProt_[Stream] != 8) return;
  std::uint8_t h[6];
  // The room check that follows counts one byte more than is written, so the ring is never filled
  // to its last byte here.
  const std::size_t hn = FrameK6DataHeader(Stream, Count, h);
  // Header and data go in together or not at all.
  if (out_.Count() + hn + Count + 1u > kK6OutRingSize) return;
  (void)out_.InsertData(h, static_cast<std::uint16_t>(hn));
  (void)out_.InsertData(Data, Count);
  linkWake_.Signal();
}

void TK6Protocol::SendToTarget(std::uint8_t RChan, std::uint8_t Rozk, std::uint16_t Count,
                               const std::uint8_t* Data) {
  std::uint8_t s, ch;
  // A channel the layout maps to no stream sends nothing, and the caller is not told.
  if (layout_.CommandTarget(RChan, s, ch)) SendCommand(s, Rozk, ch, Count, Data);
}

void TK6Protocol::RecOn(std::uint8_t RChan) {
  SendToTarget(RChan, kK6CmdRecOn, 0, nullptr);
  // Marked even if the command found no target or a full ring: PeriodicStep calls RecOn again once
  // kK6RecOnRepeatMs has passed, so a lost command is made up for.
  audio_.InterRecOn[RChan] = true;
  audio_.InterRecTmOut[RChan] = Tick();
}

void TK6Protocol::RecOff(std::uint8_t RChan) {
  SendToTarget(RChan, kK6CmdRecOff, 0, nullptr);
  // Ends the repeats; with the mark left on, PeriodicStep would switch recording on again.
  audio_.InterRecOn[RChan] = false;
}

void TK6Protocol::HookOn(std::uint8_t RChan) { SendToTarget(RChan, kK6CmdHookSeize, 0, nullptr); }
void TK6Protocol::HookOff(std::uint8_t RChan) { SendToTarget(RChan, kK6CmdHookRelease, 0, nullptr); }

void TK6Protocol::Flash(std::uint8_t RChan, std::uint8_t Time) {
  if (Time < 1 || Time > 9) return;
  SendToTarget(RChan, kK6CmdFlash, 1, &Time);
}

void TK6Protocol::Dtmf(std::uint8_t RChan, const std::string& Digits) {
  if (Digits.empty() || Digits.size() > 255) return;
  SendToTarget(RChan, kK6CmdDialDtmf, static_cast<std::uint16_t>(Digits.size()),
               reinterpret_cast<const std::uint8_t*>(Digits.data()));
}

void TK6Protocol::LanRawOn() {
  const std::uint8_t on = 1;
  SendCommand(kSystemStream, kK6CmdRawLan, 0, 1, &on);
}

void TK6Protocol::LanRawOff() {
  const std::uint8_t off = 0;
  SendCommand(kSystemStream, kK6CmdRawLan, 0, 1, &off);
}

std::uint32_t TK6Protocol::OutPending() {
  MutexLock lock(out_.CriticTx);
  return out_.Count();
}

std::uint32_t TK6Protocol::TakeOutput(std::uint8_t* out, std::uint32_t max) {
  MutexLock lock(out_.CriticTx);
  return out_.TakeChunk(out, max);
}

void TK6Protocol::ResetOutBuf() {
  MutexLock lock(out_.CriticTx);
  out_.Reset();
}

bool TK6Protocol::ReadSystConfig(std::uint8_t block, std::uint8_t out[kK6ConfigBlock]) const {
  if (block > 3) return false;
  MutexLock lock(FieldLock);
  std::memcpy(out, SystConfig[block], kK6ConfigBlock);
  return true;
}

bool TK6Protocol::WriteSystConfig(std::uint8_t block, const std::uint8_t in[kK6ConfigBlock]) {
  if (block > 3) return false;
  MutexLock lock(FieldLock);
  std::memcpy(SystConfig[block], in, kK6ConfigBlock);
  return true;
}

std::uint32_t TK6Protocol::GetDeltaComm() const {
  const std::uint32_t last = WDogSystLast;
  if (last == 0) return 0;
  // Part seconds are cut off: 1,999 ms gives 1.
  return Since(last) / 1000;
}

void TK6Protocol::DebugRozk(std::uint8_t Rozk, const std::uint8_t* Data, std::uint16_t Count,
                            TRoDec& roD) {
  // Cut before the copy, so no more than kK6MaxData bytes are written to roData. With Count 0,
  // Data is not read and may be null.
  if (Count > kK6MaxData) Count = kK6MaxData;
  roD.roRozk = Rozk;
  if (Count) std::memcpy(roD.roData, Data, Count);
  roD.roCount = Count;
  roD.roIdx = Count;
  DispatchReply(roD, 0, 0);
}

void TK6Protocol::Event(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1, const std::string& Par2) {
  if (OnSystemEvent)
    OnSystemEvent(No, Par0, Par1, Par2);
  else
    ReportSystemEvent(No, Par0, Par1, Par2);
}

// ---------------------------------------------------------------- layout and resets

void TK6Protocol::FollowLayout(const TInstConf& conf) {
  // The decoder gets the layout without a lock, as it runs on the link thread. Only the protocol
  // table is read by commands from other threads.
  dec_.SetLayout(conf);
  MutexLock lock(out_.CriticTx);
  std::memcpy(ouSubProt_, conf.ouSubProt, sizeof ouSubProt_);
}

void TK6Protocol::ResetAudioBufs() { dec_.ResetAudioBufs(); }

void TK6Protocol::ResetDChansBufs() {
  // A count of 0 makes the bytes already assembled meaningless, so the buffers themselves need no
  // clearing.
  std::memset(BufDRxChansCnt, 0, sizeof BufDRxChansCnt);
  std::memset(BufDTxChansCnt, 0, sizeof BufDTxChansCnt);
  std::memset(BufDRxOverflow, 0, sizeof BufDRxOverflow);
  std::memset(BufDTxOverflow, 0, sizeof BufDTxOverflow);
}

void TK6Protocol::ResetDChanOuts() {
  // Destroys the old queues, so a raw pointer taken from BufDChan earlier is invalid after this.
  for (auto& f : BufDChan) f.reset();
  for (int s = 0; s < kCardSlots; ++s) {
    const unsigned first = Conf().chCardStr[s], count = Conf().chCardCnt[s];
    if (count == 0) continue;
    if (Conf().chCardTyp[s] == kCardKindDPair) {
      // One queue serves two channels and sits at the lower one: a card with first channel 32 and
      // 4 channels gets queues at 32 and 34.
      for (unsigned u = first; u < first + count && u < 256; u += 2)
        BufDChan[u] = std::make_unique<TBufPacket16>(32768, 512, true);
    } else if (Conf().chCardTyp[s] == kCardKindDWhole && first < 256) {
      BufDChan[first] = std::make_unique<TBufPacket16>(64536, 1024, true);
    }
  }
}

// ---------------------------------------------------------------- schedule

void TK6Protocol::ResetAnswers() {
  FlgGrabRTPRx = FlgGrabRTPTx = FlgGrabRTPClr = false;
  FlgReadSIPRx = FlgReadSIPTx = FlgReadRTPRx = FlgReadRTPTx = false;
  FlgSystRAWRx = FlgSystRAWTx = false;
  FlgSystUnlock = FlgSystParam = FlgSystNum = FlgSystWDog = false;
  for (int s = 0; s < kCardSlots; ++s) {
    FlgCardUnlock[s] = FlgWrCardConf[s] = FlgRdCardConf[s] = false;
    FlgCardParam[s] = FlgCardWDog[s] = FlgCardBusy[s] = false;
    TimCardBusy[s] = 0;
    // bUnknown means not asked yet, and StatusStep sets bFalse when it asks. It acts on a state
    // byte only at bTrue.
    FlgCardRun[s] = TBool3::bUnknown;
    FlgCardState[s] = TBool3::bUnknown;
    WDogCardTmOut[s] = 0;
  }
  for (int i = 0; i < 4; ++i) FlgWrSystConf[i] = FlgRdSystConf[i] = false;
  {
    MutexLock lock(FieldLock);
    // The state bytes keep their old values, which does no harm to the status poll: it acts on
    // them only together with a bTrue flag.
    FldChType.Clear();
    FldCaVers.Clear();
    for (auto& s : FldCardSerial) s.Clear();
    FldSystSerial.Clear();
  }
  FlgSystRun = TBool3::bUnknown;
  FlgSystState = TBool3::bUnknown;
  WDogSystTmOut = 0;
  // Until the system answers, GetDeltaComm therefore counts from this reset.
  WDogSystLast = Tick();
  // StartUnit has to set these bases before the steps run. Measured from 0, the time passed is the
  // whole tick, and a step would normally be due at once.
  wdogReqTime_ = 0;
  statusPollTime_ = 0;
  PeriodicTmOut = 0;
}

void TK6Protocol::StartUnit(bool connected) {
  const std::uint32_t now = Tick();
  // With WatchDog off, even a connected link gets no start burst.
  if (WatchDog) {
    wdogReqTime_ = now;
    // Set without a connection too, so WatchdogSilent becomes true only after a full silence
    // period from now.
    WDogSystTmOut = now;
    for (auto& t : WDogCardTmOut) t = 0;
    if (connected) {
      // The order matters to the sequence the unit sees: cards stopped, instance number, watchdog
      // request, system started, and its cards last.
      for (std::uint8_t s = 0; s < kCardSlots; ++s) SendCommand(s, kK6CmdStop, 0, 0, nullptr);
      SendCommand(kSystemStream, kK6CmdInstance, 0, 1, &Instance);
      SendCommand(kSystemStream, kK6CmdWatchdog, 0, 0, nullptr);
      SendCommand(kSystemStream, kK6CmdStart, 0, 0, nullptr);
      for (std::uint8_t s = 0; s < kCardSlots; ++s) SendCommand(s, kK6CmdStart, 0, 0, nullptr);
    }
  }
  if (CardStat) statusPollTime_ = now;
  PeriodicTmOut = now;
}

void TK6Protocol::RestartWatchdog() {
  wdogReqTime_ = Tick();
  WDogSystTmOut = wdogReqTime_;
}

void TK6Protocol::StatusStep(bool terminating) {
  if (!CardStat || terminating || Since(statusPollTime_) <= kK6StatusPeriodMs) return;
  std::uint8_t syst0, card0[kCardSlots];
  {
    // The bytes are copied out so that FieldLock is not held while commands are framed under the
    // ring's lock.
    MutexLock lock(FieldLock);
    syst0 = FldSystState[0];
    for (int s = 0; s < kCardSlots; ++s) card0[s] = FldCardState[s][0];
  }
  // Starts the system only if it answered and its bit is clear: an answer of 0x40 lacks 0x80 and
  // brings a start, while no answer brings just another question.
  if (FlgSystState == TBool3::bTrue && (syst0 & kK6SystemRunningBit) == 0)
    SendCommand(kSystemStream, kK6CmdStart, 0, 0, nullptr);
  auto polled = [this](int s) {
    return Conf().chCardCnt[s] > 0 && Conf().chCardTyp[s] != kCardKindContinued;
  };
  for (std::uint8_t s = 0; s < kCardSlots; ++s)
    if (polled(s) && FlgCardState[s] == TBool3::bTrue && (card0[s] & kK6CardRunningBit) == 0)
      SendCommand(s, kK6CmdStart, 0, 0, nullptr);
  // Cleared before the new requests, so the next poll judges only answers that came after this
  // one.
  FlgSystState = TBool3::bFalse;
  for (auto& f : FlgCardState) f = TBool3::bFalse;
  SendCommand(kSystemStream, kK6CmdState, 0, 0, nullptr);
  for (std::uint8_t s = 0; s < kCardSlots; ++s)
    if (polled(s)) SendCommand(s, kK6CmdState, 0, 0, nullptr);
  statusPollTime_ = Tick();
}

void TK6Protocol::WatchdogStep() {
  if (WatchDog && Since(wdogReqTime_) > kK6WatchdogPeriodMs) {
    SendCommand(kSystemStream, kK6CmdWatchdog, 0, 0, nullptr);
    wdogReqTime_ = Tick();
  }
  if (SIPDecod && SIPDecod->Temporary() && (SIPDecod->GetDispCod() & kSipDispCallEnd)) {
    SipCallEnd(SIPDecod->GetDispChan());
    SIPDecod->ClrDispCod(255);
  }
}

void TK6Protocol::PeriodicStep() {
  // Loaded once, so both comparisons see the same value even if a channel handler changes the flag
  // meanwhile.
  const std::uint8_t flag = AfterConnFlag;
  const std::uint32_t sincePeriodic = Since(PeriodicTmOut);
  if (!((flag == 0 && sincePeriodic > 1000) || (flag == 1 && sincePeriodic > 100))) return;
  // The repeat is as coarse as the step: with flag 0 the passes come at about 1, 2 and 3 seconds,
  // so a request older than 2,500 ms is repeated at about 3 seconds.
  for (int ch = 0; ch < 256; ++ch)
    if (audio_.InterRecOn[ch] && Since(audio_.InterRecTmOut[ch]) > kK6RecOnRepeatMs)
      RecOn(static_cast<std::uint8_t>(ch));
  if (OnPeriod) OnPeriod(Instance);
  PeriodicTmOut = Tick();
}

bool TK6Protocol::WatchdogSilent() const { return WatchDog && Since(WDogSystTmOut) > kK6WatchdogSilenceMs; }

void TK6Protocol::StopUnit() {
  // This only queues the frames; the link must still drain the ring for the unit to receive them.
  for (std::uint8_t s = 0; s < kCardSlots; ++s) SendCommand(s, kK6CmdStop, 0, 0, nullptr);
  SendCommand(kSystemStream, kK6CmdStop, 0, 0, nullptr);
}

std::uint32_t TK6Protocol::IdleWaitMs() {
  std::uint32_t wait = kK6IdleWaitMaxMs;
  // Each step runs on the first pass after more than its period went by.
  auto before = [&wait](std::uint32_t since, std::uint32_t period) {
    // The steps compare with "greater than", hence the extra 1: for a period of 1,500, 1,400 ms
    // gone leaves 101, 1,500 leaves 1 and 1,501 leaves 0.
    const std::uint32_t left = since > period ? 0 : period + 1 - since;
    if (left < wait) wait = left;
  };
  if (CardStat) before(Since(statusPollTime_), kK6StatusPeriodMs);
  // These conditions must match those of the steps. A step that is switched off never renews its
  // base, so counting it would give a wait of 0 and keep the thread spinning.
  if (WatchDog) {
    before(Since(wdogReqTime_), kK6WatchdogPeriodMs);
    before(Since(WDogSystTmOut), kK6WatchdogSilenceMs);
  }
  const std::uint8_t flag = AfterConnFlag;
  if (flag == 0) before(Since(PeriodicTmOut), 1000);
  if (flag == 1) before(Since(PeriodicTmOut), 100);
  if (SIPDecod) {
    const std::uint32_t sip = SIPDecod->MsUntilTimeOut();
    if (sip < wait) wait = sip;
  }
  return wait;
}

}  // namespace orv
