#include "k6/UK6Protocol.h"

#include <cstdio>
#include <cstring>

#include "core/Ansi.h"
#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "core/ULogSys.h"
#include "k6/UK6Codes.h"

namespace orv {
namespace {

std::uint32_t Tick() { return static_cast<std::uint32_t>(TickMs()); }
// Milliseconds from then to now on the 32-bit tick, compared unsigned.
std::uint32_t Since(std::uint32_t then) { return Tick() - then; }

bool IsCard(std::uint8_t c) { return c < kCardSlots; }
bool IsSystem(std::uint8_t b, std::uint8_t c) { return b == 1 && c >= kSystemStream && c < kSubStreams; }
bool IsSystem7(std::uint8_t b, std::uint8_t c) { return b == 1 && c == kSystemReplyStream; }

std::string TextOf(const TRoDec& d, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(d.roData), n);
}

}  // namespace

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
  MutexLock lock(out_.CriticTx);
  const std::uint8_t prot = Stream < kSubStreams ? ouSubProt_[Stream] : 0;
  const std::size_t n = FrameK6Command(Stream, Rozk, Chan, Count, Data, prot, buf);
  if (n) (void)out_.InsertCommand(buf, static_cast<std::uint16_t>(n));  // a full ring drops it
  linkWake_.Signal();
}

void TK6Protocol::SendData(std::uint8_t Stream, std::uint16_t Count, const std::uint8_t* Data) {
  MutexLock lock(out_.CriticTx);
  if (Stream >= kSubStreams || ouSubProt_[Stream] != 8) return;
  std::uint8_t h[6];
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
  if (layout_.CommandTarget(RChan, s, ch)) SendCommand(s, Rozk, ch, Count, Data);
}

void TK6Protocol::RecOn(std::uint8_t RChan) {
  SendToTarget(RChan, kK6CmdRecOn, 0, nullptr);
  audio_.InterRecOn[RChan] = true;
  audio_.InterRecTmOut[RChan] = Tick();
}

void TK6Protocol::RecOff(std::uint8_t RChan) {
  SendToTarget(RChan, kK6CmdRecOff, 0, nullptr);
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
  return Since(last) / 1000;
}

void TK6Protocol::DebugRozk(std::uint8_t Rozk, const std::uint8_t* Data, std::uint16_t Count,
                            TRoDec& roD) {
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
  dec_.SetLayout(conf);
  MutexLock lock(out_.CriticTx);
  std::memcpy(ouSubProt_, conf.ouSubProt, sizeof ouSubProt_);
}

void TK6Protocol::ResetAudioBufs() { dec_.ResetAudioBufs(); }

void TK6Protocol::ResetDChansBufs() {
  std::memset(BufDRxChansCnt, 0, sizeof BufDRxChansCnt);
  std::memset(BufDTxChansCnt, 0, sizeof BufDTxChansCnt);
  std::memset(BufDRxOverflow, 0, sizeof BufDRxOverflow);
  std::memset(BufDTxOverflow, 0, sizeof BufDTxOverflow);
}

void TK6Protocol::ResetDChanOuts() {
  for (auto& f : BufDChan) f.reset();
  for (int s = 0; s < kCardSlots; ++s) {
    const unsigned first = Conf().chCardStr[s], count = Conf().chCardCnt[s];
    if (count == 0) continue;
    if (Conf().chCardTyp[s] == kCardKindDPair) {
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
    FlgCardRun[s] = TBool3::bUnknown;
    FlgCardState[s] = TBool3::bUnknown;
    WDogCardTmOut[s] = 0;
  }
  for (int i = 0; i < 4; ++i) FlgWrSystConf[i] = FlgRdSystConf[i] = false;
  {
    MutexLock lock(FieldLock);
    FldChType.Clear();
    FldCaVers.Clear();
    for (auto& s : FldCardSerial) s.Clear();
    FldSystSerial.Clear();
  }
  FlgSystRun = TBool3::bUnknown;
  FlgSystState = TBool3::bUnknown;
  WDogSystTmOut = 0;
  WDogSystLast = Tick();
  wdogReqTime_ = 0;
  statusPollTime_ = 0;
  PeriodicTmOut = 0;
}

void TK6Protocol::StartUnit(bool connected) {
  const std::uint32_t now = Tick();
  if (WatchDog) {
    wdogReqTime_ = now;
    WDogSystTmOut = now;
    for (auto& t : WDogCardTmOut) t = 0;
    if (connected) {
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
    MutexLock lock(FieldLock);
    syst0 = FldSystState[0];
    for (int s = 0; s < kCardSlots; ++s) card0[s] = FldCardState[s][0];
  }
  if (FlgSystState == TBool3::bTrue && (syst0 & kK6SystemRunningBit) == 0)
    SendCommand(kSystemStream, kK6CmdStart, 0, 0, nullptr);
  auto polled = [this](int s) {
    return Conf().chCardCnt[s] > 0 && Conf().chCardTyp[s] != kCardKindContinued;
  };
  for (std::uint8_t s = 0; s < kCardSlots; ++s)
    if (polled(s) && FlgCardState[s] == TBool3::bTrue && (card0[s] & kK6CardRunningBit) == 0)
      SendCommand(s, kK6CmdStart, 0, 0, nullptr);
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
  const std::uint8_t flag = AfterConnFlag;
  const std::uint32_t sincePeriodic = Since(PeriodicTmOut);
  if (!((flag == 0 && sincePeriodic > 1000) || (flag == 1 && sincePeriodic > 100))) return;
  for (int ch = 0; ch < 256; ++ch)
    if (audio_.InterRecOn[ch] && Since(audio_.InterRecTmOut[ch]) > kK6RecOnRepeatMs)
      RecOn(static_cast<std::uint8_t>(ch));
  if (OnPeriod) OnPeriod(Instance);
  PeriodicTmOut = Tick();
}

bool TK6Protocol::WatchdogSilent() const { return WatchDog && Since(WDogSystTmOut) > kK6WatchdogSilenceMs; }

void TK6Protocol::StopUnit() {
  for (std::uint8_t s = 0; s < kCardSlots; ++s) SendCommand(s, kK6CmdStop, 0, 0, nullptr);
  SendCommand(kSystemStream, kK6CmdStop, 0, 0, nullptr);
}

std::uint32_t TK6Protocol::IdleWaitMs() {
  std::uint32_t wait = kK6IdleWaitMaxMs;
  // Each step runs on the first pass after more than its period went by.
  auto before = [&wait](std::uint32_t since, std::uint32_t period) {
    const std::uint32_t left = since > period ? 0 : period + 1 - since;
    if (left < wait) wait = left;
  };
  if (CardStat) before(Since(statusPollTime_), kK6StatusPeriodMs);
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

// ---------------------------------------------------------------- dispatch

void TK6Protocol::AudioBlock(std::uint8_t u, const std::uint8_t* block) { audio_.UnitBlock(Instance, u, block); }

void TK6Protocol::WritePacketLog(const TGetDebugPath& path, const char* kind, const TRoDec& d) {
  if (!path) return;
  const std::string folder = path();
  if (folder.empty()) return;
  const std::string name = folder + kind + std::to_string(Instance) + "_" + ZeroPad(d.roChan, 2) + ".log";
  FILE* f = std::fopen(name.c_str(), "ab");
  if (!f) return;
  const TDateTime now = Now();
  std::uint8_t head[10];
  std::memcpy(head, &now, 8);
  (void)StoreLe16(head, 8, d.roCount);
  (void)std::fwrite(head, 1, sizeof head, f);
  if (d.roCount) (void)std::fwrite(d.roData, 1, d.roCount, f);
  std::fclose(f);
}

void TK6Protocol::SipCommonStep(bool sipPacket, std::uint16_t port1, std::uint16_t port2) {
  TSIPDecodIf& sip = *SIPDecod;
  const std::uint8_t v = sip.GetDispChan();
  const std::uint8_t code = sip.GetDispCod();
  if (code & kSipDispRtpPort1) {
    std::uint8_t p[2];
    (void)StoreBe16(p, 0, port1);
    SendCommand(kSystemStream, kK6CmdRtpPort1, v, 2, p);
    sip.ClrDispCod(kSipDispRtpPort1);
  }
  if (code & kSipDispRtpPort2) {
    std::uint8_t p[2];
    (void)StoreBe16(p, 0, port2);
    SendCommand(kSystemStream, kK6CmdRtpPort2, v, 2, p);
    sip.ClrDispCod(kSipDispRtpPort2);
  }
  if (!sipPacket) return;
  if ((code & kSipDispCallEnd) && sip.GetCallActivity(v)) {
    SipCallEnd(v);
    sip.ClrDispCod(kSipDispCallEnd);
  }
  if (code & kSipDispCallStart) {
    if (OnRecStart) OnRecStart(Instance, static_cast<std::uint8_t>(v + Conf().chVoIPStr));
    sip.ClrDispCod(kSipDispCallStart);
  }
}

void TK6Protocol::SipBlock(std::uint8_t line, std::uint16_t n) {
  audio_.CallBlock(Instance, unsigned(Conf().chVoIPStr) + line, SIPDecod->Sumas(line), n);
}

void TK6Protocol::SipFlush(std::uint8_t line) {
  // The audio still in the line's window goes into the recording before the call is cleared.
  SIPDecod->RTPFlush(line);
  while (const std::uint16_t n = SIPDecod->RTPNextBlock(line)) SipBlock(line, n);
}

void TK6Protocol::SipCallEnd(std::uint8_t v) {
  SipFlush(v);
  SendCommand(kSystemStream, kK6CmdVoipRelease, v, 0, nullptr);
  if (OnRecStop) OnRecStop(Instance, static_cast<std::uint8_t>(v + Conf().chVoIPStr), true);
  SIPDecod->SIPClear(v);
}

void TK6Protocol::RtpStep(const TRoDec& d, bool tx) {
  if (!SIPDecod) return;
  // What is no RTP (too short, another version, RTCP) is not handed on.
  TRtpHeader h;
  if (!ReadRtpHeader(d.roData, d.roCount, h)) return;
  const bool sync = SIPDecod->RTPCheckSync(d.roData + h.PayloadAt, h.PayloadLen, d.roChan, h.Pay, h.Sequ,
                                           h.Stamp, h.Ssrc, tx);
  if (SIPDecod->GetDispCod() & kSipDispCallStart) {
    if (OnRecStart)
      OnRecStart(Instance, static_cast<std::uint8_t>(SIPDecod->GetDispChan() + Conf().chVoIPStr));
    SIPDecod->ClrDispCod(kSipDispCallStart);
  }
  if (!sync) return;
  SipBlock(d.roChan, kSipAudioBlock);
  // A pause in the stream releases its silence too.
  while (const std::uint16_t n = SIPDecod->RTPNextBlock(d.roChan)) SipBlock(d.roChan, n);
}

void TK6Protocol::DChannelPiece(const TRoDec& d, std::uint8_t c, bool tx) {
  const unsigned ch = Conf().chCardStr[c] + 2u * (d.roChan / 2u);
  if (ch >= 256) return;
  std::uint8_t* buf = (tx ? BufDTxChans : BufDRxChans).get() + ch * kK6DChanAssembly;
  std::uint16_t& cnt = (tx ? BufDTxChansCnt : BufDRxChansCnt)[ch];
  bool& over = (tx ? BufDTxOverflow : BufDRxOverflow)[ch];
  const std::uint16_t n = d.roCount;
  if (over) return;
  if (cnt + n < kK6DChanAssembly) {
    std::memcpy(buf + cnt, d.roData, n);
    cnt = static_cast<std::uint16_t>(cnt + n);
  } else {
    // The frame no longer fits: it is dropped when its end arrives, not delivered cut.
    over = true;
    cnt = 0;
  }
}

void TK6Protocol::DChannelEnd(const TRoDec& d, std::uint8_t c, bool tx, bool marked) {
  const unsigned ch = Conf().chCardStr[c] + 2u * (d.roChan / 2u);
  if (ch >= 256) return;
  std::uint16_t& cnt = (tx ? BufDTxChansCnt : BufDRxChansCnt)[ch];
  bool& over = (tx ? BufDTxOverflow : BufDRxOverflow)[ch];
  const std::uint16_t info = static_cast<std::uint16_t>(
      (Conf().chCardTyp[c] == kCardKindDPair ? 0x100 : 0x200) | (tx ? 2 : 1) | (marked ? 0x80 : 0));
  const std::uint8_t* data = d.roData;
  std::uint16_t len = d.roCount;
  if (cnt > 0 || over) {
    DChannelPiece(d, c, tx);
    data = (tx ? BufDTxChans : BufDRxChans).get() + ch * kK6DChanAssembly;
    len = cnt;
  }
  const bool dropped = over;
  cnt = 0;
  over = false;
  if (dropped || !BufDChan[ch]) return;
  (void)BufDChan[ch]->WrPacket(data, len, info);
  if (OnData) OnData(Instance, static_cast<std::uint8_t>(ch));
}

void TK6Protocol::LevelStep(const TRoDec& d, std::uint8_t c, std::uint8_t ch) {
  std::array<std::uint16_t, 8> lev{};
  if (d.roCount < 16) return;
  for (std::size_t i = 0; i < lev.size(); ++i) lev[i] = LoadBe16(ByteSpan(d.roData, d.roCount), 2 * i);
  std::string version, serial;
  {
    MutexLock lock(FieldLock);
    version = std::string(InstSerial.CardVersion[c].Raw());
    serial = std::string(InstSerial.CardSerial[c].Raw());
  }
  if (version >= "V5.0.0" && version <= "V5.0.3") {
    const int m = Conf().chCardCnt[c] < 8 ? Conf().chCardCnt[c] : 8;
    const std::uint32_t now = Tick();
    for (int i = 0; i < m; ++i)
      if (CheckLevTime[c][i] == 0) CheckLevTime[c][i] = now;
    for (int i = 0; i < 8; ++i) {
      const std::uint16_t o = LastLevel[c][i], v = lev[i];
      if (v != o) {
        // Flicker between neighbouring codes (x00 and (x-1)F0) is not a change.
        const bool flicker = ((o & 0xFF) == 0 && (v & 0xFF) == 0xF0 && (o >> 8) == (v >> 8) + 1) ||
                             ((v & 0xFF) == 0 && (o & 0xFF) == 0xF0 && (v >> 8) == (o >> 8) + 1);
        if (!flicker) CheckLevTime[c][i] = now;
      }
      LastLevel[c][i] = v;
    }
    for (int i = 0; i < m; ++i) {
      if (Since(CheckLevTime[c][i]) <= kK6LevelFreezeMs) continue;
      std::uint8_t sn[8] = {};
      std::memcpy(sn, serial.data(), serial.size() < 8 ? serial.size() : 8);
      SendCommand(c, kK6CmdUnlock, 0, 8, sn);
      SendCommand(c, kK6CmdReset, 0, 0, nullptr);
      Event(kEventCardReset, Instance, c, FromAnsi(serial));
      CheckLevTime[c][i] = 0;
      break;
    }
  }
  if (OnAudioLev) OnAudioLev(Instance, ch, Conf().chCardCnt[c], lev);
}

void TK6Protocol::StateStep(const TRoDec& d, std::uint8_t c, bool card) {
  std::uint8_t s[3] = {};
  for (int i = 0; i < 3 && i < d.roCount; ++i) s[i] = d.roData[i];
  if (card) {
    if (d.roCount <= 3) {
      MutexLock lock(FieldLock);
      std::memcpy(FldCardState[c], d.roData, d.roCount);
    }
    FlgCardState[c] = TBool3::bTrue;
    if (d.roCount == 3 && OnSysState) OnSysState(Instance, 1, s[0], s[1], s[2]);
  } else {
    if (d.roCount <= 4) {
      MutexLock lock(FieldLock);
      std::memcpy(FldSystState, d.roData, d.roCount);
    }
    FlgSystState = TBool3::bTrue;
    if (Conf().chVoIPCnt > 0 && OnSysState) OnSysState(Instance, 2, s[0], s[1], s[2]);
  }
}

// Where a reply came from, as the table's "from" column reads it: a card sub-stream 0-4 (the
// answers also need the frame out of an envelope), a system sub-stream 5 and up, or 7.
struct TK6Origin {
  bool card;        // any frame of card slot c (the events)
  bool answerCard;  // a card frame out of an envelope (the answers)
  bool system;      // a system sub-stream
  bool system7;     // sub-stream 7
  std::uint8_t ch;  // the unit channel of a card frame
};

void TK6Protocol::DispatchReply(const TRoDec& d, std::uint8_t b, std::uint8_t c) {
  TK6Origin o{};
  o.card = IsCard(c);
  o.answerCard = o.card && b == 1;
  o.system = IsSystem(b, c);
  o.system7 = IsSystem7(b, c);
  o.ch = o.card ? static_cast<std::uint8_t>(Conf().chCardStr[c] + d.roChan) : 0;
  switch (kK6ReplyFamily[d.roRozk]) {
    case TK6Family::Line: LineReply(d, o); break;
    case TK6Family::Capture: CaptureReply(d); break;
    case TK6Family::Packet: PacketReply(d); break;
    case TK6Family::DChannel: DChannelReply(d, c); break;
    case TK6Family::Level:
      if (o.card) LevelStep(d, c, o.ch);
      break;
    case TK6Family::Answer: AnswerReply(d, c, o); break;
    case TK6Family::Run: RunReply(d, c, o); break;
    case TK6Family::Envelope:
    case TK6Family::None: break;  // an envelope inside a sub-stream, or a code not acted on
  }
}

void TK6Protocol::LineReply(const TRoDec& d, const TK6Origin& o) {
  if (!o.card) return;
  const std::uint8_t ch = o.ch;
  switch (d.roRozk) {
    case kK6RepLineChange:
      if (OnChange) OnChange(Instance, ch);
      break;
    case kK6RepDtmf:
      if (d.roCount == 1 && OnDtmf) OnDtmf(Instance, ch, static_cast<char>(d.roData[0]));
      break;
    case kK6RepBChanOn:
    case kK6RepBChanOff:
      if (OnIsdn_B_Chan) OnIsdn_B_Chan(Instance, ch, d.roRozk == kK6RepBChanOn);
      break;
    case kK6RepRecStopped:
      if (OnRecStop) OnRecStop(Instance, ch, false);
      break;
    case kK6RepRecStarted:
      if (OnRecStart) OnRecStart(Instance, ch);
      break;
    case kK6RepHookOff:
    case kK6RepHookOn:
      if (OnHook) OnHook(Instance, ch, d.roRozk == kK6RepHookOn);
      break;
    case kK6RepRingOn:
    case kK6RepRingOff:
      if (OnRing) OnRing(Instance, ch, d.roRozk == kK6RepRingOn);
      break;
    case kK6RepBusyOff:
    case kK6RepBusyOn:
      if (OnBusy) OnBusy(Instance, ch, d.roRozk == kK6RepBusyOn);
      break;
    default: break;
  }
}

void TK6Protocol::CaptureReply(const TRoDec& d) {
  switch (d.roRozk) {
    case kK6RepRtpPort1: FlgGrabRTPRx = true; break;
    case kK6RepRtpPort2: FlgGrabRTPTx = true; break;
    case kK6RepVoipRelease: FlgGrabRTPClr = true; break;
    default: break;
  }
}

void TK6Protocol::PacketReply(const TRoDec& d) {
  const std::uint16_t n = d.roCount;
  // The codes come in pairs: the first direction even, the second odd.
  const bool tx = (d.roRozk & 1) != 0;
  switch (d.roRozk) {
    case kK6RepSipRx:
    case kK6RepSipTx:
      if (OnReadSIP) OnReadSIP(tx, Instance, d.roChan, d.roData, n);
      WritePacketLog(OnGetSIPDeb, tx ? "SIP_Tx_" : "SIP_Rx_", d);
      if (SIPDecod && SIPDecod->AddData(d.roData, kSipMaxPacket, n, tx)) {
        const std::uint16_t p = SIPDecod->GetDispRTPPort();
        SipCommonStep(true, p, p);
      }
      (tx ? FlgReadSIPTx : FlgReadSIPRx) = true;
      break;
    case kK6RepRtpRx:
    case kK6RepRtpTx:
      if (OnReadRTP) OnReadRTP(tx, Instance, d.roChan, d.roData, n);
      WritePacketLog(OnGetRTPDeb, tx ? "RTP_Tx_" : "RTP_Rx_", d);
      RtpStep(d, tx);
      (tx ? FlgReadRTPTx : FlgReadRTPRx) = true;
      break;
    case kK6RepUnassRtpRx:
    case kK6RepUnassRtpTx:
      if (OnUnassRTP) OnUnassRTP(tx, Instance, d.roChan, d.roData, n);
      if (SIPDecod && SIPDecod->RTPAddLostInfo(d.roData, kSipMaxPacket, n, tx))
        SipCommonStep(false, SIPDecod->GetDispRTPRxPort(), SIPDecod->GetDispRTPTxPort());
      break;
    case kK6RepRawRx:
    case kK6RepRawTx:
      if (OnReadRAW) OnReadRAW(tx, Instance, d.roChan, d.roData, n);
      WritePacketLog(OnGetLANDeb, tx ? "LAN_Tx_" : "LAN_Rx_", d);
      (tx ? FlgSystRAWTx : FlgSystRAWRx) = true;
      break;
    default: break;
  }
}

void TK6Protocol::DChannelReply(const TRoDec& d, std::uint8_t c) {
  // Only a card with D-channels, and only its own channels.
  if (!IsCard(c)) return;
  const std::uint8_t kind = Conf().chCardTyp[c];
  if ((kind != kCardKindDPair && kind != kCardKindDWhole) || d.roChan >= Conf().chCardCnt[c])
    return;
  const bool tx = (d.roRozk & 1) != 0;
  if (d.roRozk == kK6RepDPieceRx || d.roRozk == kK6RepDPieceTx)
    DChannelPiece(d, c, tx);
  else
    DChannelEnd(d, c, tx, d.roRozk == kK6RepDEndMarkedRx || d.roRozk == kK6RepDEndMarkedTx);
}

void TK6Protocol::AnswerReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o) {
  const std::uint16_t n = d.roCount;
  switch (d.roRozk) {
    case kK6RepUnlocked:
      if (o.answerCard) FlgCardUnlock[c] = true;
      else if (o.system) FlgSystUnlock = true;
      break;
    case kK6RepConfigWritten:
      if (o.answerCard) FlgWrCardConf[c] = true;
      else if (o.system7) FlgWrSystConf[d.roChan & 3] = true;
      break;
    case kK6RepConfigRead:
      if (o.answerCard && n == 32) {
        {
          MutexLock lock(FieldLock);
          std::memcpy(CardConfig[c], d.roData, 32);
        }
        FlgRdCardConf[c] = true;
      } else if (o.system7 && n == 2048) {
        {
          MutexLock lock(FieldLock);
          std::memcpy(SystConfig[d.roChan & 3], d.roData, 2048);
        }
        FlgRdSystConf[d.roChan & 3] = true;
      }
      break;
    case kK6RepChannelType:
      if (n == 30) {
        MutexLock lock(FieldLock);
        (void)FldChType.SetRaw(TextOf(d, 30));
      }
      break;
    case kK6RepVersion:
      if (n == 6) {
        MutexLock lock(FieldLock);
        (void)FldCaVers.SetRaw(TextOf(d, 6));
      }
      break;
    case kK6RepSerial:
      if (n == 8 && (o.answerCard || o.system)) {
        MutexLock lock(FieldLock);
        (void)(o.answerCard ? FldCardSerial[c] : FldSystSerial).SetRaw(TextOf(d, 8));
      }
      break;
    case kK6RepParams:
      if (n == 8 && o.answerCard) {
        {
          MutexLock lock(FieldLock);
          std::memcpy(FldCardParam[c], d.roData, 8);
        }
        FlgCardParam[c] = true;
      } else if (n == 8 && o.system) {
        {
          MutexLock lock(FieldLock);
          std::memcpy(FldSystParam, d.roData, 8);
        }
        FlgSystParam = true;
      }
      break;
    case kK6RepInstance: FlgSystNum = true; break;
    default: break;
  }
}

void TK6Protocol::RunReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o) {
  const std::uint32_t now = Tick();
  switch (d.roRozk) {
    case kK6RepWatchdog:
      if (o.answerCard) {
        FlgCardWDog[c] = true;
        WDogCardTmOut[c] = now;
      } else if (o.system) {
        FlgSystWDog = true;
        WDogSystTmOut = now;
        WDogSystLast = now;
        if (OnWatchDog) OnWatchDog(Instance);
      }
      break;
    case kK6RepStopped:
    case kK6RepRunning: {
      const TBool3 v = d.roRozk == kK6RepRunning ? TBool3::bTrue : TBool3::bFalse;
      if (o.answerCard) FlgCardRun[c] = v;
      else if (o.system) FlgSystRun = v;
      break;
    }
    case kK6RepCardBusy:
      if (d.roChan < kCardSlots) {
        FlgCardBusy[d.roChan] = true;
        TimCardBusy[d.roChan] = now + 100;
      }
      break;
    case kK6RepCardReady:
      if (d.roChan < kCardSlots) {
        FlgCardBusy[d.roChan] = false;
        TimCardBusy[d.roChan] = 0;
      }
      break;
    case kK6RepState:
      if (o.answerCard) StateStep(d, c, true);
      else if (o.system) StateStep(d, c, false);
      break;
    default: break;
  }
}

}  // namespace orv
