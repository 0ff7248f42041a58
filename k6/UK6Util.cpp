#include "k6/UK6Util.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "core/ULogSys.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "platform/Mutex.h"
#include "platform/SerialLink.h"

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

std::unique_ptr<TByteLink> MakeK6SerialLink(const std::string& path) {
  TSerialLinkOptions o;
  o.path = path;
  o.settings.baud = 921600;
  o.settings.dataBits = 8;
  o.settings.parity = SerialParity::None;
  o.settings.stopBits = 1;
  o.settings.rtsCts = false;
  // As the unit's port was set up: 1 ms per byte plus 1 ms at most.
  o.writeBaseMs = 1;
  o.writePerByteMs = 1;
  return std::make_unique<TSerialLink>(std::move(o));
}

TK6CommCore::TK6CommCore()
    : roBufInp(std::make_unique<std::uint8_t[]>(65536)),
      BufDRxChans(std::make_unique<std::uint8_t[]>(256 * kK6DChanAssembly)),
      BufDTxChans(std::make_unique<std::uint8_t[]>(256 * kK6DChanAssembly)) {}

TK6CommCore::~TK6CommCore() = default;

// ---------------------------------------------------------------- command side

void TK6CommCore::SendCommand(std::uint8_t Stream, std::uint8_t Rozk, std::uint8_t Chan,
                              std::uint16_t Count, const std::uint8_t* Data) {
  std::uint8_t buf[kK6FrameBuf];
  MutexLock lock(out_.CriticTx);
  const std::uint8_t prot = Stream < kSubStreams ? InstConf.ouSubProt[Stream] : 0;
  const std::size_t n = FrameK6Command(Stream, Rozk, Chan, Count, Data, prot, buf);
  if (n) (void)out_.InsertCommand(buf, static_cast<std::uint16_t>(n));  // a full ring drops it
  linkWake_.Signal();
}

void TK6CommCore::SendData(std::uint8_t Stream, std::uint16_t Count, const std::uint8_t* Data) {
  MutexLock lock(out_.CriticTx);
  if (Stream >= kSubStreams || InstConf.ouSubProt[Stream] != 8) return;
  std::uint8_t h[6];
  const std::size_t hn = FrameK6DataHeader(Stream, Count, h);
  // Header and data go in together or not at all.
  if (out_.Count() + hn + Count + 1u > kK6OutRingSize) return;
  (void)out_.InsertData(h, static_cast<std::uint16_t>(hn));
  (void)out_.InsertData(Data, Count);
  linkWake_.Signal();
}

bool TK6CommCore::CommandTarget(std::uint8_t RChan, std::uint8_t& Stream, std::uint8_t& Chan) const {
  MutexLock lock(ConfLock);
  const auto& ic = InstConf;
  for (int k = 0; k < kCardSlots; ++k) {
    const unsigned first = ic.chCardStr[k];
    if (RChan < first || RChan >= first + ic.chCardCnt[k]) continue;
    if (k > 0 && ic.chCardTyp[k] == kCardKindContinued) {
      Stream = static_cast<std::uint8_t>(k - 1);
      Chan = static_cast<std::uint8_t>(RChan - first + ic.chCardCnt[k - 1]);
    } else {
      Stream = static_cast<std::uint8_t>(k);
      Chan = static_cast<std::uint8_t>(RChan - first);
    }
    return true;
  }
  return false;
}

void TK6CommCore::RecOn(std::uint8_t RChan) {
  std::uint8_t s, ch;
  if (CommandTarget(RChan, s, ch)) SendCommand(s, kK6CmdRecOn, ch, 0, nullptr);
  InterRecOn[RChan] = true;
  InterRecTmOut[RChan] = Tick();
}

std::uint32_t TK6CommCore::GetDeltaComm() const {
  const std::uint32_t last = WDogSystLast;
  if (last == 0) return 0;
  return Since(last) / 1000;
}

std::uint32_t TK6CommCore::OutPending() {
  MutexLock lock(out_.CriticTx);
  return out_.Count();
}

void TK6CommCore::DebugRozk(std::uint8_t Rozk, const std::uint8_t* Data, std::uint16_t Count,
                            TRoDec& roD) {
  if (Count > kK6MaxData) Count = kK6MaxData;
  roD.roRozk = Rozk;
  if (Count) std::memcpy(roD.roData, Data, Count);
  roD.roCount = Count;
  roD.roIdx = Count;
  DispatchReply(roD, 0, 0);
}

// ---------------------------------------------------------------- resets

void TK6CommCore::ResetOutBuf() {
  MutexLock lock(out_.CriticTx);
  out_.Reset();
}

void TK6CommCore::ResetProtocols() {
  {
    MutexLock lock(ConfLock);  // other threads copy the layout
    InstConf.roSubProt[kSystemReplyStream] = 0;
    InstConf.chCardTyp[kSystemReplyStream] = 0xF3;
  }
  dec_.SetLayout(InstConf);
  dec_.ResetProtocols();
}

void TK6CommCore::ResetAudioBufs() { dec_.ResetAudioBufs(); }

void TK6CommCore::ResetDChansBufs() {
  std::memset(BufDRxChansCnt, 0, sizeof BufDRxChansCnt);
  std::memset(BufDTxChansCnt, 0, sizeof BufDTxChansCnt);
  std::memset(BufDRxOverflow, 0, sizeof BufDRxOverflow);
  std::memset(BufDTxOverflow, 0, sizeof BufDTxOverflow);
}

void TK6CommCore::ResetAudioOuts() {
  for (auto& f : BufAudio) f.reset();
  auto range = [this](unsigned first, unsigned count) {
    if (count == 0 || first + count > 256) return;  // a range past channel 255 is skipped
    for (unsigned u = first; u < first + count; ++u)
      BufAudio[u] = std::make_unique<TBufFifo>(kK6AudioFifoSize, true);
  };
  for (int s = 0; s < kCardSlots; ++s) range(InstConf.chCardStr[s], InstConf.chCardCnt[s]);
  range(InstConf.chVoIPStr, InstConf.chVoIPCnt);
  // Granul: the channels with audio have a gap between them.
  totalChan_ = 0;
  granul_ = false;
  for (int u = 0; u < 256; ++u) {
    if (!BufAudio[u]) continue;
    ++totalChan_;
    if (u > 0 && !BufAudio[u - 1] && totalChan_ > 1) granul_ = true;
  }
  MutexLock lock(ConfLock);
  InstConf.TotalChan = static_cast<std::uint8_t>(totalChan_ > 255 ? 255 : totalChan_);
  InstConf.Granul = granul_ ? 1 : 0;
}

void TK6CommCore::ResetDChanOuts() {
  for (auto& f : BufDChan) f.reset();
  for (int s = 0; s < kCardSlots; ++s) {
    const unsigned first = InstConf.chCardStr[s], count = InstConf.chCardCnt[s];
    if (count == 0) continue;
    if (InstConf.chCardTyp[s] == kCardKindDPair) {
      for (unsigned u = first; u < first + count && u < 256; u += 2)
        BufDChan[u] = std::make_unique<TBufPacket16>(32768, 512, true);
    } else if (InstConf.chCardTyp[s] == kCardKindDWhole && first < 256) {
      BufDChan[first] = std::make_unique<TBufPacket16>(64536, 1024, true);
    }
  }
}

// ---------------------------------------------------------------- link

void TK6CommCore::Stage(std::uint32_t bit) {
  StageFlags.fetch_or(bit, std::memory_order_relaxed);
  OrModuleErrorFlags(Instance, bit);
}

std::string TK6CommCore::Folder() const { return WorkFolder.empty() ? GetDataFolder() : WorkFolder; }

void TK6CommCore::Event(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1,
                        const std::string& Par2) {
  if (OnSystemEvent)
    OnSystemEvent(No, Par0, Par1, Par2);
  else
    ReportSystemEvent(No, Par0, Par1, Par2);
}

void TK6CommCore::LoadSerialCache() {
  TInstSerial serial{};
  std::ifstream f(Folder() + "CmSer_" + std::to_string(Instance) + ".qld", std::ios::binary);
  ShortString<8>* fields[12] = {&serial.SystSerial};
  for (int i = 0; i < 5; ++i) fields[1 + i] = &serial.CardSerial[i];
  fields[6] = &serial.SystVersion;
  for (int i = 0; i < 5; ++i) fields[7 + i] = &serial.CardVersion[i];
  std::string line;
  for (auto* field : fields) {
    if (!std::getline(f, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    (void)field->SetRaw(line.substr(0, 8));
  }
  MutexLock lock(FieldLock);
  InstSerial = serial;
}

bool TK6CommCore::OpenLink() {
  if (Conn) return false;
  Stage(kStageOpenStart);
  bool ok = false;
  if (Mode == kK6ModeUsb) {
    link_ = LinkFactory ? LinkFactory() : MakeK6SerialLink(SerialPortPath(USBnPort, Folder()));
    if (link_ && link_->Open()) {
      Conn = true;
      ok = true;
    } else {
      link_.reset();
    }
  }
  if (Mode == kK6ModeLan) {
    if (LinkFactory) {
      link_ = LinkFactory();
    } else {
      TK6MgLinkOptions o;
      o.host = std::string(Ip.Raw());
      o.port = std::to_string(UdpPort);
      o.localAddress = LanLocalAddress;
      o.localPort = LanLocalPort < 0 ? UdpPort : static_cast<std::uint16_t>(LanLocalPort);
      o.stats = lanStats_;
      link_ = std::make_unique<TK6MgLink>(std::move(o));
    }
    mg_ = dynamic_cast<TK6MgLink*>(link_.get());
    if (mg_) mg_->SetWake(&linkWake_);
    // The link counts as open whatever its socket did: the unit's silence brings the reconnection.
    if (link_) (void)link_->Open();
    Conn = link_ != nullptr;
    ok = Conn;
  }
  // Any other mode opens nothing.
  Stage(kStageOpenEnd);
  return ok;
}

void TK6CommCore::CloseLink() {
  if (!Conn) return;
  Stage(kStageCloseStart);
  if (link_) link_->Close();
  mg_ = nullptr;
  link_.reset();
  Conn = false;
  Run = false;
  Stage(kStageCloseEnd);
}

void TK6CommCore::ResetLinkCounters() {
  Stage(kStageCountersStart);
  // A new numbering; the outstanding datagram goes with the ring it points into.
  if (mg_) mg_->Protocol().ResetLinkCounters();
  else lanStats_->Clear();
  ResetOutBuf();
  Stage(kStageCountersEnd);
}

void TK6CommCore::AfterConnect() {
  Stage(kStageAfterStart);
  const std::uint32_t now = Tick();
  if (WatchDog) {
    wdogReqTime_ = now;
    WDogSystTmOut = now;
    for (auto& t : WDogCardTmOut) t = 0;
    if (Conn) {
      for (std::uint8_t s = 0; s < kCardSlots; ++s) SendCommand(s, kK6CmdStop, 0, 0, nullptr);
      SendCommand(kSystemStream, kK6CmdInstance, 0, 1, &Instance);
      SendCommand(kSystemStream, kK6CmdWatchdog, 0, 0, nullptr);
      SendCommand(kSystemStream, kK6CmdStart, 0, 0, nullptr);
      for (std::uint8_t s = 0; s < kCardSlots; ++s) SendCommand(s, kK6CmdStart, 0, 0, nullptr);
    }
  }
  if (CardStat) statusPollTime_ = now;
  PeriodicTmOut = now;
  countdown_ = 5;
  failCount_ = 1;
  Run = Conn.load();
  if (OnAfterConn) OnAfterConn(Instance);
  Stage(kStageAfterEnd);
}

// The reconnect sequence. A link that is still open is closed first and given a second's pause;
// a closed one (the retries while not connected) is opened at once.
bool TK6CommCore::Reconnect() {
  if (Conn) {
    CloseLink();
    (void)LinkSleep(kK6ReconnectPauseMs);
  }
  wdogReqTime_ = Tick();
  WDogSystTmOut = wdogReqTime_;
  ++Watchdog2Count;
  IncModuleWatchdog2Count(Instance);
  ResetLinkCounters();
  if (!OpenLink()) return false;
  ResetOutBuf();
  ResetProtocols();
  AfterConnect();
  return true;
}

int TK6CommCore::RestartUsb(bool all) {
  if (!UsbRestart) return -1;
  // Only a unit behind a USB serial port is helped by restarting USB devices.
  if (Mode != kK6ModeUsb) return -1;
  return all ? UsbRestart->RestartAllDevices()
             : UsbRestart->RestartDevices(kK6UsbVendor, kK6UsbProduct);
}

void TK6CommCore::BeginExecute() {
  looping_ = true;
  Conn = false;
  LoadSerialCache();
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
  ResetOutBuf();
  ResetProtocols();
  ResetAudioBufs();
  ResetDChansBufs();
  ResetAudioOuts();
  ResetDChanOuts();
  TcpError = 0;
  TcpReconnect = false;
  TcpDisable = 10;
  Trace = 0;
  ResetLinkCounters();
  (void)OpenLink();
  AfterConnect();
}

bool TK6CommCore::Pass() {
  ApplyPendingLayout();
  ++SyncCount;
  IncModuleSyncCount(Instance);
  StageFlags.store(0, std::memory_order_relaxed);
  SetModuleErrorFlags(Instance, 0);

  if (!Conn) {
    Stage(kStageNotConnected);
    if (LinkTerminated()) {
      SipFlushAll();
      return false;
    }
    (void)LinkSleep(100);
    if (WatchDog && Since(WDogSystTmOut) > failCount_ * kK6ReconnectStepMs && !Reconnect()) {
      if (failCount_ < kK6MaxFailCount) ++failCount_;
      if (failCount_ == kK6FtdiRestartCount)
        Event(kEventUsbFtdiReset, static_cast<std::uint32_t>(RestartUsb(false)), 0, "");
      if (failCount_ == kK6AllUsbRestartCount)
        Event(kEventUsbAllReset, static_cast<std::uint32_t>(RestartUsb(RestartAllUsbDevices)), 0, "");
    }
    return true;
  }

  Stage(kStagePassStart);
  if (OnPlay) OnPlay(Instance);
  Stage(kStagePlay);

  // LAN: everything that fits goes to the datagram layer, which is pumped once. USB: one chunk
  // of the output ring is written.
  std::uint8_t chunk[kK6SerialChunk];
  std::uint32_t n = 0;
  if (mg_) {
    TK6MgProtocol& mg = mg_->Protocol();
    for (;;) {
      std::uint32_t room = mg.OutFree();
      if (room > kK6SerialChunk) room = kK6SerialChunk;
      std::uint32_t got;
      {
        MutexLock lock(out_.CriticTx);
        got = room ? out_.TakeChunk(chunk, room) : 0;
      }
      if (got == 0) break;
      (void)mg.Append(chunk, got);
    }
    mg_->Pump(false, 0);
  } else {
    MutexLock lock(out_.CriticTx);
    n = out_.TakeChunk(chunk, kK6SerialChunk);
  }
  bool busy = n > 0;
  if (mg_) {
    // An unacknowledged datagram is resent pass by pass, as is what the ring still holds.
    busy = mg_->Protocol().OutPending() > 0 || mg_->Protocol().Sequence().Send.Busy;
  }
  if (n) {
    if (link_->Write(chunk, n) != static_cast<long>(n)) {
      (void)Reconnect();
      return true;
    }
    if (OnWriteData) OnWriteData(static_cast<std::uint16_t>(n));
  }
  Stage(kStageIo);

  // Take what waits.
  const long waiting = link_->Waiting();
  if (waiting < 0) {
    (void)Reconnect();
    return true;
  }
  long got = 0;
  if (waiting > 0) {
    std::size_t want = static_cast<std::size_t>(waiting);
    if (mg_) {
      want = 65535;  // the LAN receive ring is drained whole (its count is reported in 16 bits)
    } else if (want >= kK6SerialReadMax) {
      ++BufferFullCount;
      IncModuleBufferFullCount(Instance);
      want = kK6SerialReadMax;
    }
    got = link_->Read(roBufInp.get(), want);
    if (got < 0) {
      (void)Reconnect();
      return true;
    }
  }
  Stage(kStageIo);
  if (got > 0) {
    busy = true;
    if (OnReadData) OnReadData(static_cast<std::uint16_t>(got));
    dec_.DecodeMain(roBufInp.get(), static_cast<std::size_t>(got));
  }
  Stage(kStageDecoded);

  // Status poll: start what is not running, then ask again.
  if (CardStat && !LinkTerminated() && Since(statusPollTime_) > kK6StatusPeriodMs) {
    std::uint8_t syst0, card0[kCardSlots];
    {
      MutexLock lock(FieldLock);
      syst0 = FldSystState[0];
      for (int s = 0; s < kCardSlots; ++s) card0[s] = FldCardState[s][0];
    }
    if (FlgSystState == TBool3::bTrue && (syst0 & kK6SystemRunningBit) == 0)
      SendCommand(kSystemStream, kK6CmdStart, 0, 0, nullptr);
    auto polled = [this](int s) {
      return InstConf.chCardCnt[s] > 0 && InstConf.chCardTyp[s] != kCardKindContinued;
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
  Stage(kStageStatus);

  // Watchdog request, and calls whose SIP time-out has passed.
  if (WatchDog && Since(wdogReqTime_) > kK6WatchdogPeriodMs) {
    SendCommand(kSystemStream, kK6CmdWatchdog, 0, 0, nullptr);
    wdogReqTime_ = Tick();
  }
  if (SIPDecod && SIPDecod->Temporary() && (SIPDecod->GetDispCod() & kSipDispCallEnd)) {
    const std::uint8_t v = SIPDecod->GetDispChan();
    SipFlush(v);
    SendCommand(kSystemStream, kK6CmdVoipRelease, v, 0, nullptr);
    if (OnRecStop) OnRecStop(Instance, static_cast<std::uint8_t>(v + InstConf.chVoIPStr), true);
    SIPDecod->SIPClear(v);
    SIPDecod->ClrDispCod(255);
  }
  Stage(kStageWatchdog);

  // Periodic step.
  const std::uint8_t flag = AfterConnFlag;
  const std::uint32_t sincePeriodic = Since(PeriodicTmOut);
  if ((flag == 0 && sincePeriodic > 1000) || (flag == 1 && sincePeriodic > 100)) {
    for (int ch = 0; ch < 256; ++ch)
      if (InterRecOn[ch] && Since(InterRecTmOut[ch]) > kK6RecOnRepeatMs)
        RecOn(static_cast<std::uint8_t>(ch));
    if (OnPeriod) OnPeriod(Instance);
    PeriodicTmOut = Tick();
  }
  Stage(kStagePeriodic);

  ++Trace;
  // While bytes move, a playback is paced or the link winds down, a pass every millisecond;
  // otherwise the thread sleeps in the link's wait until bytes come, a command is queued or the
  // next step of the schedule is due.
  if (busy || Playing.load(std::memory_order_relaxed) || LinkTerminated() || OutPending() > 0 ||
      !link_) {
    (void)LinkSleep(1);
  } else {
    (void)LinkIdle(IdleWaitMs());
  }
  Stage(kStagePassEnd);

  if (WatchDog && Since(WDogSystTmOut) > kK6WatchdogSilenceMs) {
    (void)Reconnect();
    if (!Conn) return true;
  }

  if (LinkTerminated()) {
    if (countdown_ == 5) {
      for (std::uint8_t s = 0; s < kCardSlots; ++s) SendCommand(s, kK6CmdStop, 0, 0, nullptr);
      SendCommand(kSystemStream, kK6CmdStop, 0, 0, nullptr);
    }
    if (--countdown_ == 0) {
      SipFlushAll();
      return false;
    }
  }
  return true;
}

std::uint32_t TK6CommCore::IdleWaitMs() {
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

bool TK6CommCore::LinkIdle(std::uint32_t) { return LinkSleep(1); }

bool TK6CommCore::WaitOnLink(std::uint32_t ms) {
  if (!link_) return LinkSleep(ms);
  if (link_->WaitReadable(ms) < 0) return LinkSleep(1);  // the next pass finds the fault
  return !LinkTerminated();
}

void TK6CommCore::ReportLinkFault(const std::string& what) {
  const std::string text = "K6 link of module " + std::to_string(Instance) + " ended by " + what;
  if (OnLinkFault)
    OnLinkFault(text);
  else
    std::fprintf(stderr, "%s; the link is closed\n", text.c_str());
}

void TK6CommCore::EndExecute() {
  CloseLink();
  looping_ = false;
  for (auto& f : BufAudio) f.reset();
  Trace = 0;
  Run = false;
  Stage(kStageThreadEnd);
}

// ---------------------------------------------------------------- dispatch

void TK6CommCore::AudioBlock(std::uint8_t u, const std::uint8_t* block) {
  if (BufAudio[u]) (void)BufAudio[u]->WrDatas(block, kK6AudioBlock, true);
  if (OnAudio) OnAudio(Instance, u);
  if (InterRecOn[u]) InterRecTmOut[u] = Tick();
}

void TK6CommCore::WritePacketLog(const TGetDebugPath& path, const char* kind, const TRoDec& d) {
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

void TK6CommCore::SipCommonStep(bool sipPacket, std::uint16_t port1, std::uint16_t port2) {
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
    SipFlush(v);
    SendCommand(kSystemStream, kK6CmdVoipRelease, v, 0, nullptr);
    if (OnRecStop) OnRecStop(Instance, static_cast<std::uint8_t>(v + InstConf.chVoIPStr), true);
    sip.SIPClear(v);
    sip.ClrDispCod(kSipDispCallEnd);
  }
  if (code & kSipDispCallStart) {
    if (OnRecStart) OnRecStart(Instance, static_cast<std::uint8_t>(v + InstConf.chVoIPStr));
    sip.ClrDispCod(kSipDispCallStart);
  }
}

void TK6CommCore::SipBlock(std::uint8_t line, std::uint16_t n) {
  const unsigned u = unsigned(InstConf.chVoIPStr) + line;
  const std::uint8_t* mix = SIPDecod->Sumas(line);
  if (u < 256 && mix && BufAudio[u]) (void)BufAudio[u]->WrDatas(mix, n, true);
  if (OnAudio) OnAudio(Instance, static_cast<std::uint8_t>(u));
}

void TK6CommCore::SipFlush(std::uint8_t line) {
  // The audio still in the line's window goes into the recording before the call is cleared.
  SIPDecod->RTPFlush(line);
  while (const std::uint16_t n = SIPDecod->RTPNextBlock(line)) SipBlock(line, n);
}

void TK6CommCore::SipFlushAll() {
  if (!SIPDecod) return;
  for (std::uint8_t line = 0; line < kSipLines; ++line)
    if (SIPDecod->GetCallActivity(line)) SipFlush(line);
}

void TK6CommCore::RtpStep(const TRoDec& d, bool tx) {
  if (!SIPDecod) return;
  // What is no RTP (too short, another version, RTCP) is not handed on.
  TRtpHeader h;
  if (!ReadRtpHeader(d.roData, d.roCount, h)) return;
  const bool sync = SIPDecod->RTPCheckSync(d.roData + h.PayloadAt, h.PayloadLen, d.roChan, h.Pay, h.Sequ,
                                           h.Stamp, h.Ssrc, tx);
  if (SIPDecod->GetDispCod() & kSipDispCallStart) {
    if (OnRecStart)
      OnRecStart(Instance, static_cast<std::uint8_t>(SIPDecod->GetDispChan() + InstConf.chVoIPStr));
    SIPDecod->ClrDispCod(kSipDispCallStart);
  }
  if (!sync) return;
  SipBlock(d.roChan, kSipAudioBlock);
  // A pause in the stream releases its silence too.
  while (const std::uint16_t n = SIPDecod->RTPNextBlock(d.roChan)) SipBlock(d.roChan, n);
}

void TK6CommCore::DChannelPiece(const TRoDec& d, std::uint8_t c, bool tx) {
  const unsigned ch = InstConf.chCardStr[c] + 2u * (d.roChan / 2u);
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

void TK6CommCore::DChannelEnd(const TRoDec& d, std::uint8_t c, bool tx, bool marked) {
  const unsigned ch = InstConf.chCardStr[c] + 2u * (d.roChan / 2u);
  if (ch >= 256) return;
  std::uint16_t& cnt = (tx ? BufDTxChansCnt : BufDRxChansCnt)[ch];
  bool& over = (tx ? BufDTxOverflow : BufDRxOverflow)[ch];
  const std::uint16_t info = static_cast<std::uint16_t>(
      (InstConf.chCardTyp[c] == kCardKindDPair ? 0x100 : 0x200) | (tx ? 2 : 1) | (marked ? 0x80 : 0));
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

void TK6CommCore::LevelStep(const TRoDec& d, std::uint8_t c, std::uint8_t ch) {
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
    const int m = InstConf.chCardCnt[c] < 8 ? InstConf.chCardCnt[c] : 8;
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
  if (OnAudioLev) OnAudioLev(Instance, ch, InstConf.chCardCnt[c], lev);
}

void TK6CommCore::StateStep(const TRoDec& d, std::uint8_t c, bool card) {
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
    if (InstConf.chVoIPCnt > 0 && OnSysState) OnSysState(Instance, 2, s[0], s[1], s[2]);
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

void TK6CommCore::DispatchReply(const TRoDec& d, std::uint8_t b, std::uint8_t c) {
  TK6Origin o{};
  o.card = IsCard(c);
  o.answerCard = o.card && b == 1;
  o.system = IsSystem(b, c);
  o.system7 = IsSystem7(b, c);
  o.ch = o.card ? static_cast<std::uint8_t>(InstConf.chCardStr[c] + d.roChan) : 0;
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

void TK6CommCore::LineReply(const TRoDec& d, const TK6Origin& o) {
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

void TK6CommCore::CaptureReply(const TRoDec& d) {
  switch (d.roRozk) {
    case kK6RepRtpPort1: FlgGrabRTPRx = true; break;
    case kK6RepRtpPort2: FlgGrabRTPTx = true; break;
    case kK6RepVoipRelease: FlgGrabRTPClr = true; break;
    default: break;
  }
}

void TK6CommCore::PacketReply(const TRoDec& d) {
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

void TK6CommCore::DChannelReply(const TRoDec& d, std::uint8_t c) {
  // Only a card with D-channels, and only its own channels.
  if (!IsCard(c)) return;
  const std::uint8_t kind = InstConf.chCardTyp[c];
  if ((kind != kCardKindDPair && kind != kCardKindDWhole) || d.roChan >= InstConf.chCardCnt[c])
    return;
  const bool tx = (d.roRozk & 1) != 0;
  if (d.roRozk == kK6RepDPieceRx || d.roRozk == kK6RepDPieceTx)
    DChannelPiece(d, c, tx);
  else
    DChannelEnd(d, c, tx, d.roRozk == kK6RepDEndMarkedRx || d.roRozk == kK6RepDEndMarkedTx);
}

void TK6CommCore::AnswerReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o) {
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

void TK6CommCore::RunReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o) {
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

// ---------------------------------------------------------------- thread

TK6Comm::~TK6Comm() { Stop(); }

bool TK6Comm::LinkIdle(std::uint32_t ms) { return WaitOnLink(ms); }

void TK6Comm::Execute() {
  // A command queued from another thread ends the link's wait.
  SetThreadLinkWake(&LinkWake());
  // Nothing may leave the thread; what ends the loop is reported and the link closed.
  try {
    BeginExecute();
    while (Pass()) {
    }
  } catch (const std::exception& e) {
    ReportLinkFault(e.what());
  } catch (...) {
    ReportLinkFault("unknown exception");
  }
  EndExecute();
  SetThreadLinkWake(nullptr);
}

bool TK6Comm::StopLink(std::uint32_t timeoutMs) {
  Terminate();
  LinkWake().Signal();
  return WaitFor(timeoutMs);
}

void StopAndFreeK6Comm(std::unique_ptr<TK6Comm>& comm, std::uint32_t timeoutMs) {
  if (!comm) return;
  if (comm->StopLink(timeoutMs)) {
    comm.reset();
    return;
  }
  std::fprintf(stderr, "K6 link thread of module %u did not end within %u ms; left running\n",
               unsigned(comm->Instance), unsigned(timeoutMs));
  (void)comm.release();
}

}  // namespace orv
