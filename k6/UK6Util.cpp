#include "k6/UK6Util.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/DateTime.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "platform/Mutex.h"
#include "platform/SerialLink.h"

namespace orv {
namespace {

std::uint32_t Tick() { return static_cast<std::uint32_t>(TickMs()); }
// Milliseconds from then to now on the 32-bit tick, compared unsigned.
std::uint32_t Since(std::uint32_t then) { return Tick() - then; }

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
    : TK6Protocol(static_cast<TK6UnitLayout&>(*this), static_cast<TK6AudioHandOff&>(*this)),
      roBufInp(std::make_unique<std::uint8_t[]>(65536)) {}

TK6CommCore::~TK6CommCore() = default;

// ---------------------------------------------------------------- layout

void TK6CommCore::ResetProtocols() {
  InstConf.roSubProt[kSystemReplyStream] = 0;
  InstConf.chCardTyp[kSystemReplyStream] = 0xF3;
  PublishLayout();
  FollowLayout(InstConf);
  ResetDecoders();
}

void TK6CommCore::ResetAudioOuts() {
  SetAudioChannels(InstConf);
  const std::uint32_t total = TotalChan();
  InstConf.TotalChan = static_cast<std::uint8_t>(total > 255 ? 255 : total);
  InstConf.Granul = Granul() ? 1 : 0;
  PublishLayout();
}

void TK6CommCore::ApplyPendingLayout() {
  TInstConf conf;
  bool outputs = false;
  if (!TakeOfferedLayout(conf, outputs)) return;
  InstConf = conf;
  PublishLayout();
  FollowLayout(InstConf);
  if (outputs) {
    ResetAudioOuts();
    ResetDChanOuts();
  }
  LayoutTaken();
}

// ---------------------------------------------------------------- link

void TK6CommCore::Stage(std::uint32_t bit) {
  StageFlags.fetch_or(bit, std::memory_order_relaxed);
  OrModuleErrorFlags(Instance, bit);
}

std::string TK6CommCore::Folder() const { return WorkFolder.empty() ? GetDataFolder() : WorkFolder; }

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
    if (mg_) mg_->SetWake(&LinkWake());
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
  StartUnit(Conn);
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
  RestartWatchdog();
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
  ResetAnswers();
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

bool TK6CommCore::PassOutput(bool& busy) {
  std::uint8_t chunk[kK6SerialChunk];
  if (mg_) {
    TK6MgProtocol& mg = mg_->Protocol();
    for (;;) {
      std::uint32_t room = mg.OutFree();
      if (room > kK6SerialChunk) room = kK6SerialChunk;
      const std::uint32_t got = room ? TakeOutput(chunk, room) : 0;
      if (got == 0) break;
      (void)mg.Append(chunk, got);
    }
    mg_->Pump(false, 0);
    // An unacknowledged datagram is resent pass by pass, as is what the ring still holds.
    busy = mg.OutPending() > 0 || mg.Sequence().Send.Busy;
    return true;
  }
  const std::uint32_t n = TakeOutput(chunk, kK6SerialChunk);
  busy = n > 0;
  if (n == 0) return true;
  if (link_->Write(chunk, n) != static_cast<long>(n)) {
    (void)Reconnect();
    return false;
  }
  if (OnWriteData) OnWriteData(static_cast<std::uint16_t>(n));
  return true;
}

bool TK6CommCore::PassInput(bool& busy) {
  const long waiting = link_->Waiting();
  if (waiting < 0) {
    (void)Reconnect();
    return false;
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
      return false;
    }
  }
  Stage(kStageIo);
  if (got > 0) {
    busy = true;
    if (OnReadData) OnReadData(static_cast<std::uint16_t>(got));
    DecodeReplies(roBufInp.get(), static_cast<std::size_t>(got));
  }
  return true;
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

  bool busy = false;
  if (!PassOutput(busy)) return true;
  Stage(kStageIo);
  const bool sent = busy;
  if (!PassInput(busy)) return true;
  Stage(kStageDecoded);

  StatusStep(LinkTerminated());
  Stage(kStageStatus);
  WatchdogStep();
  Stage(kStageWatchdog);
  PeriodicStep();
  Stage(kStagePeriodic);

  ++Trace;
  // While bytes go out, a playback is paced or the link winds down, a pass every millisecond;
  // after bytes came in, one a few milliseconds later; otherwise the thread sleeps in the link's
  // wait until bytes come, a command is queued or the next step of the schedule is due.
  if (sent || Playing.load(std::memory_order_relaxed) || LinkTerminated() || OutPending() > 0 ||
      !link_) {
    (void)LinkSleep(1);
  } else if (busy) {
    (void)LinkSleep(kK6InputPassMs);
  } else {
    (void)LinkIdle(IdleWaitMs());
  }
  Stage(kStagePassEnd);

  if (WatchdogSilent()) {
    (void)Reconnect();
    if (!Conn) return true;
  }

  if (LinkTerminated()) {
    if (countdown_ == 5) StopUnit();
    if (--countdown_ == 0) {
      SipFlushAll();
      return false;
    }
  }
  return true;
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
  ClearAudioChannels();
  Trace = 0;
  Run = false;
  Stage(kStageThreadEnd);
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
