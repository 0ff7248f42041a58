#pragma once
// The link to one K6 unit. TK6CommCore is the whole protocol side: it frames commands, decodes the
// reply stream, acts on each reply, keeps the unit alive with watchdog, status and start requests
// and reconnects with a back-off. It owns no thread: its loop pass is driven by whoever runs it,
// reads time through the process clock and sleeps through an overridable call, so tests step a
// manual clock. TK6Comm is the thin thread that runs the pass.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ShortString.h"
#include "core/USyncBuf.h"
#include "k6/UK6Codes.h"
#include "k6/UK6Conf.h"
#include "k6/UK6Mg.h"
#include "k6/UK6SipIf.h"
#include "k6/UK6Stream.h"
#include "platform/ByteLink.h"
#include "platform/Mutex.h"
#include "platform/TThread.h"
#include "platform/UsbReset.h"

namespace orv {

// Link modes.
inline constexpr std::uint8_t kK6ModeLan = 2;
inline constexpr std::uint8_t kK6ModeUsb = 4;

// The FTDI serial converter of a K6 unit.
inline constexpr std::uint16_t kK6UsbVendor = 0x0403;
inline constexpr std::uint16_t kK6UsbProduct = 0x6001;

// Sizes of the per-channel buffers.
inline constexpr std::uint32_t kK6AudioFifoSize = 8192;
inline constexpr std::uint32_t kK6DChanAssembly = 4096;

// Timing of the loop.
inline constexpr std::uint32_t kK6WatchdogPeriodMs = 1000;
inline constexpr std::uint32_t kK6WatchdogSilenceMs = 5000;
inline constexpr std::uint32_t kK6StatusPeriodMs = 1500;
inline constexpr std::uint32_t kK6ReconnectStepMs = 5000;
inline constexpr std::uint32_t kK6ReconnectPauseMs = 1000;
inline constexpr std::uint32_t kK6RecOnRepeatMs = 2500;
inline constexpr std::uint32_t kK6LevelFreezeMs = 60000;
inline constexpr std::uint32_t kK6SerialChunk = 512;
inline constexpr std::uint32_t kK6SerialReadMax = 32768;
// The longest idle wait of the link thread: bounds what no due time covers (a changed
// after-connect flag, a stop asked without StopLink).
inline constexpr std::uint32_t kK6IdleWaitMaxMs = 1000;

// Stage bits of a pass (StageFlags), so the status shows where a pass stopped.
enum : std::uint32_t {
  kStagePassStart = 1, kStagePlay = 2, kStageIo = 4, kStageDecoded = 8, kStageStatus = 16,
  kStageWatchdog = 32, kStagePeriodic = 64, kStagePassEnd = 128, kStageNotConnected = 256,
  kStageThreadEnd = 512, kStageOpenStart = 1024, kStageOpenEnd = 2048, kStageAfterStart = 4096,
  kStageAfterEnd = 8192, kStageCloseStart = 16384, kStageCloseEnd = 32768,
  kStageCountersStart = 65536, kStageCountersEnd = 131072,
};

// The reconnection failure count: it grows to 14; at 10 the units' own USB serial devices are
// restarted (after the 9th failure in a row), at 13 every USB device of the machine (or the
// units' own again, by the setting).
inline constexpr std::uint8_t kK6MaxFailCount = 14;
inline constexpr std::uint8_t kK6FtdiRestartCount = 10;
inline constexpr std::uint8_t kK6AllUsbRestartCount = 13;

// Bits of the first state byte that say a unit runs; the status poll starts it again otherwise.
inline constexpr std::uint8_t kK6SystemRunningBit = 0x80;
inline constexpr std::uint8_t kK6CardRunningBit = 0x40;

// Event numbers the link reports.
inline constexpr std::uint8_t kEventUsbFtdiReset = 50;
inline constexpr std::uint8_t kEventUsbAllReset = 51;
inline constexpr std::uint8_t kEventCardReset = 112;

// A K6 unit's virtual COM port as a byte link: 921,600 baud, 8N1, no flow control.
std::unique_ptr<TByteLink> MakeK6SerialLink(const std::string& path);

// The USB ids of a K6 unit's own serial interface (its own id comes first in the scan).
inline constexpr std::uint16_t kK6OwnUsbVendor = 0x2341;
inline constexpr std::uint16_t kK6OwnUsbProduct = 0x1574;

// Time-outs of the synchronous requests to a unit.
inline constexpr std::uint32_t kK6AnswerPollMs = 10;
inline constexpr std::uint32_t kK6ConfigWaitMs = 1000;
inline constexpr std::uint32_t kK6InfoWaitMs = 3000;
inline constexpr std::uint32_t kK6ProbeWaitMs = 500;
inline constexpr std::uint32_t kK6LanSerialWaitMs = 2500;
inline constexpr std::size_t kK6ConfigBlock = 2048;

// The recognition and serial-number requests written straight onto a port or into the ring, and
// the answers: 16 bytes at least, beginning with the system's envelope and reply head.
inline constexpr std::uint8_t kK6ProbeParams[4] = {0xD5, 0xA6, 0x00, 0x00};
inline constexpr std::uint8_t kK6ProbeSerial[4] = {0xD5, 0xA5, 0x00, 0x00};
inline constexpr std::size_t kK6ProbeAnswerMin = 16;
inline constexpr std::size_t kK6ProbeReadMax = 256;
// Whether a read answers the recognition: the head, then a first parameter byte 'A' or 0xF0-0xFF.
bool IsK6ParamsAnswer(ByteSpan read);
// The 8 serial-number characters of a read that answers the serial-number request; empty when it
// does not (short, or another head).
std::string K6SerialFromAnswer(ByteSpan read);

// An event that another thread may replace while the link thread raises it: the handler is swapped
// whole, and a raise calls the handler it found, never a half-replaced one.
template <class Fn>
class TEventSlot {
 public:
  TEventSlot& operator=(Fn f) {
    Set(std::move(f));
    return *this;
  }
  void Set(Fn f) {
    std::shared_ptr<const Fn> p = f ? std::make_shared<const Fn>(std::move(f)) : nullptr;
    MutexLock l(m_);
    fn_.swap(p);
  }
  std::shared_ptr<const Fn> Get() const {
    MutexLock l(m_);
    return fn_;
  }
  explicit operator bool() const { return Get() != nullptr; }
  template <class... A>
  void operator()(A&&... a) const {
    if (const auto f = Get()) (*f)(std::forward<A>(a)...);
  }

 private:
  mutable Mutex m_{lock_ranks::kK6Callback};
  std::shared_ptr<const Fn> fn_ GUARDED_BY(m_);
};

struct TK6Origin;

class TK6CommCore : public TK6ReplySink {
 public:
  TK6CommCore();
  ~TK6CommCore() override;
  TK6CommCore(const TK6CommCore&) = delete;
  TK6CommCore& operator=(const TK6CommCore&) = delete;

  // ---- Set by the owner before the link runs.
  std::uint8_t Instance = 1;
  std::uint8_t Mode = kK6ModeUsb;
  std::uint8_t USBnPort = 0;
  ShortString<64> Ip{};
  std::uint16_t TcpPort = 0;
  std::uint16_t UdpPort = 0;
  // The server's own end of the LAN link: address and port (-1: UdpPort, as the unit expects).
  std::string LanLocalAddress = "0.0.0.0";
  std::int32_t LanLocalPort = -1;
  // Where ScanUsb looks: the sysfs root and the device folder (ends with '/').
  std::string UsbSysRoot = "/sys";
  std::string UsbDevFolder = "/dev/";
  std::atomic<bool> WatchDog{false};
  std::atomic<bool> CardStat{false};
  TInstConf InstConf{};
  // The working folder (ends with '/'): serial cache files and the port map live there. Empty:
  // the process's data folder.
  std::string WorkFolder;
  // Opens the byte link; by default the unit's serial port (port map, USBnPort).
  std::function<std::unique_ptr<TByteLink>()> LinkFactory;
  // USB device restarts when the unit stays unreachable; none: the restarts report -1.
  UsbReset* UsbRestart = nullptr;
  // Restart every USB device of the machine at the 12th failure, not only the units' own.
  bool RestartAllUsbDevices = false;
  // Coded events; by default the event log.
  std::function<void(std::uint8_t, std::uint32_t, std::uint16_t, const std::string&)> OnSystemEvent;
  // What ended the link thread unexpectedly (an exception); by default standard error.
  std::function<void(const std::string&)> OnLinkFault;
  // The SIP decoder of this unit; none on a unit without VoIP.
  std::unique_ptr<TSIPDecodIf> SIPDecod;
  // The module's after-connect flag (kept by the channel handlers): 0 periodic step every
  // 1,000 ms, 1 every 100 ms, other values stop it.
  std::atomic<std::uint8_t> AfterConnFlag{0};
  // Set by the play event while a playback of this unit is paced out (8 bytes a millisecond):
  // the link then passes every millisecond instead of sleeping until its next due time.
  std::atomic<bool> Playing{false};

  // ---- Events, raised on the link's thread; an empty one is skipped.
  using TReadNETEvent = std::function<void(bool RxTx, std::uint8_t Inst, std::uint8_t Chan,
                                           const std::uint8_t* data, std::uint16_t len)>;
  using TInstEvent = std::function<void(std::uint8_t Inst)>;
  using TChanEvent = std::function<void(std::uint8_t Inst, std::uint8_t Chan)>;
  using TChanFlagEvent = std::function<void(std::uint8_t Inst, std::uint8_t Chan, bool)>;
  using TDataIOEvent = std::function<void(std::uint16_t len)>;
  using TGetDebugPath = std::function<std::string()>;
  // The three monitor events are attached and detached while the link runs.
  TEventSlot<TReadNETEvent> OnReadRTP, OnReadSIP, OnReadRAW;
  TReadNETEvent OnUnassRTP;
  TInstEvent OnPlay;
  TChanEvent OnAudio, OnData, OnRecStart;
  TChanFlagEvent OnRecStop;  // CallRecStop
  TInstEvent OnWatchDog;
  std::function<void(std::uint8_t Inst, std::uint8_t Info, std::uint8_t Stat0, std::uint8_t Stat1,
                     std::uint8_t Stat2)>
      OnSysState;
  TDataIOEvent OnReadData, OnWriteData;
  TGetDebugPath OnGetRTPDeb, OnGetSIPDeb, OnGetLANDeb;
  std::function<void(std::uint8_t Inst, std::uint8_t Chan, std::uint8_t Chans,
                     const std::array<std::uint16_t, 8>& Lev)>
      OnAudioLev;
  TChanFlagEvent OnHook, OnRing, OnBusy;
  TChanEvent OnChange;
  std::function<void(std::uint8_t Inst, std::uint8_t Chan, char Dtmf)> OnDtmf;
  TInstEvent OnPeriod, OnAfterConn;
  TChanFlagEvent OnIsdn_B_Chan;

  // ---- State other threads read.
  std::atomic<bool> Run{false};
  std::atomic<bool> Conn{false};
  std::atomic<std::uint32_t> Trace{0};
  // The module's link counters: passes, stage bits of the current pass, passes that found the
  // serial input full, reconnection attempts. The module's record of the system status block
  // counts the same.
  std::atomic<std::uint32_t> SyncCount{0};
  std::atomic<std::uint32_t> StageFlags{0};
  std::atomic<std::uint32_t> BufferFullCount{0};
  std::atomic<std::uint32_t> Watchdog2Count{0};
  // Kept for the LAN side and its owner, read from other threads.
  std::atomic<std::uint32_t> TcpError{0};
  std::atomic<bool> TcpReconnect{false};
  std::atomic<std::uint8_t> TcpDisable{10};

  // Answers of the unit, polled by the synchronous operations on other threads.
  std::atomic<bool> FlgGrabRTPRx{false}, FlgGrabRTPTx{false}, FlgGrabRTPClr{false};
  std::atomic<bool> FlgReadSIPRx{false}, FlgReadSIPTx{false}, FlgReadRTPRx{false},
      FlgReadRTPTx{false}, FlgSystRAWRx{false}, FlgSystRAWTx{false};
  std::atomic<bool> FlgCardUnlock[kCardSlots]{};
  std::atomic<bool> FlgSystUnlock{false};
  std::atomic<bool> FlgWrCardConf[kCardSlots]{};
  std::atomic<bool> FlgWrSystConf[4]{};
  std::atomic<bool> FlgRdCardConf[kCardSlots]{};
  std::atomic<bool> FlgRdSystConf[4]{};
  std::atomic<bool> FlgCardParam[kCardSlots]{};
  std::atomic<bool> FlgSystParam{false};
  std::atomic<bool> FlgSystNum{false};
  std::atomic<bool> FlgCardWDog[kCardSlots]{};
  std::atomic<bool> FlgSystWDog{false};
  std::atomic<bool> FlgCardBusy[kCardSlots]{};
  std::atomic<std::uint32_t> TimCardBusy[kCardSlots]{};
  std::atomic<TBool3> FlgCardRun[kCardSlots]{};
  std::atomic<TBool3> FlgSystRun{TBool3::bUnknown};
  std::atomic<TBool3> FlgCardState[kCardSlots]{};
  std::atomic<TBool3> FlgSystState{TBool3::bUnknown};
  std::atomic<std::uint32_t> WDogCardTmOut[kCardSlots]{};
  std::atomic<std::uint32_t> WDogSystTmOut{0};
  std::atomic<std::uint32_t> WDogSystLast{0};
  std::atomic<std::uint32_t> PeriodicTmOut{0};
  std::atomic<bool> InterRecOn[256]{};
  std::atomic<std::uint32_t> InterRecTmOut[256]{};

  // Texts and blocks of the answers; copied in and out under FieldLock.
  mutable Mutex FieldLock{lock_ranks::kK6Fields};
  ShortString<32> FldChType GUARDED_BY(FieldLock){};
  ShortString<8> FldCaVers GUARDED_BY(FieldLock){};
  ShortString<8> FldCardSerial[kCardSlots] GUARDED_BY(FieldLock){};
  ShortString<8> FldSystSerial GUARDED_BY(FieldLock){};
  std::uint8_t FldCardParam[kCardSlots][8] GUARDED_BY(FieldLock){};
  std::uint8_t FldSystParam[8] GUARDED_BY(FieldLock){};
  std::uint8_t FldCardState[kCardSlots][3] GUARDED_BY(FieldLock){};
  std::uint8_t FldSystState[4] GUARDED_BY(FieldLock){};
  std::uint8_t CardConfig[kCardSlots][32] GUARDED_BY(FieldLock){};
  std::uint8_t SystConfig[4][2048] GUARDED_BY(FieldLock){};
  TInstSerial InstSerial GUARDED_BY(FieldLock){};

  // Per-channel queues of the link's output; created when the link starts.
  std::unique_ptr<TBufFifo> BufAudio[256];
  std::unique_ptr<TBufPacket16> BufDChan[256];

  // ---- Command side; any thread.
  void SendCommand(std::uint8_t Stream, std::uint8_t Rozk, std::uint8_t Chan, std::uint16_t Count,
                   const std::uint8_t* Data);
  void SendData(std::uint8_t Stream, std::uint16_t Count, const std::uint8_t* Data);
  // Recording on for unit channel RChan, and asked again while no audio comes.
  void RecOn(std::uint8_t RChan);
  void RecOff(std::uint8_t RChan);
  void HookOn(std::uint8_t RChan);
  void HookOff(std::uint8_t RChan);
  // Only for Time 1 to 9 (tenths of a second).
  void Flash(std::uint8_t RChan, std::uint8_t Time);
  // Only for 1 to 255 digits.
  void Dtmf(std::uint8_t RChan, const std::string& Digits);
  void LanRawOn();
  void LanRawOff();
  // The stream and channel within it that commands for unit channel RChan go to.
  bool CommandTarget(std::uint8_t RChan, std::uint8_t& Stream, std::uint8_t& Chan) const;
  // The card stream and audio slot bit of unit channel RChan for playback frames; false for a
  // card that takes no playback audio or that paused playback (0xD6) less than 100 ms ago.
  bool GetStreamAndSlot(std::uint8_t RChan, std::uint8_t& Stream, std::uint8_t& Slot);

  // ---- Synchronous operations: any thread but the link's own; one at a time per link.
  // Blocks 1 and 2 (All: 0 to 3) read into SystConfig.
  bool ReadConfig(bool All);
  // Blocks 1 and 2 (All: 0 to 3) of SystConfig written, each after an unlock.
  bool WriteConfig(bool All);
  // Unlock and reset of the unit.
  bool ResetSystem();
  // The unit's layout, serial numbers, versions and channel types; the serial cache file.
  bool CheckSystem(TInstConf& Info, std::string& Serial);
  // The numbers of the serial ports on which a unit answers (registry scan: the ports of USB
  // serial interfaces with the unit's own id, then the FTDI ones; else ports 1 to 255).
  std::uint8_t ScanUsb(std::vector<std::string>& Lista, bool OnlyRegScan);
  bool TestUsb(std::uint8_t Port);
  std::string RdSerialUSB(std::uint8_t Port);
  std::string RdSerialLAN(const std::string& Host, std::uint16_t Port);
  // Copies of a configuration block (0-3) and of a card's configuration, under the lock.
  bool ReadSystConfig(std::uint8_t block, std::uint8_t out[kK6ConfigBlock]) const;
  bool WriteSystConfig(std::uint8_t block, const std::uint8_t in[kK6ConfigBlock]);
  // The unit's layout as the link uses it, copied under the lock.
  TInstConf InstConfCopy() const;
  // The link statistics of the LAN link.
  std::uint8_t ReadErrQuality() const { return lanStats_->ReadErrQuality(); }
  std::uint32_t ReadTim() const { return lanStats_->ReadTim(); }
  // Whole seconds since the last watchdog answer of the system; 0 before any.
  std::uint32_t GetDeltaComm() const;
  // Test entry: dispatches a frame as if card slot 0 sent it on the main stream.
  void DebugRozk(std::uint8_t Rozk, const std::uint8_t* Data, std::uint16_t Count, TRoDec& roD);
  // Decodes bytes as the main reply stream, as the loop does with what it read.
  void DecodeReplies(const std::uint8_t* data, std::size_t len) { dec_.DecodeMain(data, len); }
  // Bytes waiting in the output ring.
  std::uint32_t OutPending();
  // Ends the link thread's idle wait (a command queued, a layout to take over, a playback begun).
  void WakeLink() { linkWake_.Signal(); }
  // Milliseconds until the next step of the link's schedule is due (status poll, watchdog
  // request and silence, periodic step, SIP time-out), at most kK6IdleWaitMaxMs.
  std::uint32_t IdleWaitMs();

  // ---- The loop: BeginExecute, Pass until it returns false, EndExecute.
  void BeginExecute();
  bool Pass();
  void EndExecute();

  void ResetOutBuf();
  void ResetProtocols();
  void ResetAudioBufs();
  void ResetDChansBufs();
  void ResetAudioOuts();
  void ResetDChanOuts();
  // Reports what ended the loop (called by the thread's one catch).
  void ReportLinkFault(const std::string& what);

  // The reply dispatch (called by the decoder).
  void DispatchReply(const TRoDec& d, std::uint8_t b, std::uint8_t c) override;
  void AudioBlock(std::uint8_t u, const std::uint8_t* block) override;

  std::uint8_t ReconnectFailures() const { return failCount_; }
  // The datagram layer of an open LAN link (the link thread's; tests look at it).
  TK6MgLink* LanLink() const { return mg_; }
  std::uint32_t TotalChan() const { return totalChan_; }
  bool Granul() const { return granul_; }

 protected:
  // Sleeps up to ms; false when told to end. The thread wakes early on Terminate.
  virtual bool LinkSleep(std::uint32_t ms) = 0;
  virtual bool LinkTerminated() const = 0;
  // The idle wait of a pass that moved nothing: up to ms (IdleWaitMs), ended early by bytes or
  // a wake. By default one millisecond's sleep, a pass every millisecond, as a core driven by
  // hand expects; the link thread waits in its byte link (WaitOnLink).
  virtual bool LinkIdle(std::uint32_t ms);
  // Waits in the byte link's own bounded wait; false when told to end.
  bool WaitOnLink(std::uint32_t ms);
  TLinkWake& LinkWake() { return linkWake_; }

 private:
  bool OpenLink();
  void CloseLink();
  void AfterConnect();
  void ResetLinkCounters();
  bool Reconnect();
  void LoadSerialCache();
  void Stage(std::uint32_t bit);
  std::string Folder() const;
  void Event(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1, const std::string& Par2);
  int RestartUsb(bool all);
  void WritePacketLog(const TGetDebugPath& path, const char* kind, const TRoDec& d);
  void SipCommonStep(bool sipPacket, std::uint16_t port1, std::uint16_t port2);
  void DChannelPiece(const TRoDec& d, std::uint8_t c, bool tx);
  void DChannelEnd(const TRoDec& d, std::uint8_t c, bool tx, bool marked);
  void LevelStep(const TRoDec& d, std::uint8_t c, std::uint8_t ch);
  void StateStep(const TRoDec& d, std::uint8_t c, bool card);
  void RtpStep(const TRoDec& d, bool tx);
  // A mixed block of n bytes of SIP line `line` into its channel's audio queue.
  void SipBlock(std::uint8_t line, std::uint16_t n);
  void SipFlush(std::uint8_t line);
  // As the link ends: every call in progress hands over what its RTP window still holds.
  void SipFlushAll();
  // The reply families of the dispatch.
  void LineReply(const TRoDec& d, const TK6Origin& o);
  void CaptureReply(const TRoDec& d);
  void PacketReply(const TRoDec& d);
  void DChannelReply(const TRoDec& d, std::uint8_t c);
  void AnswerReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o);
  void RunReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o);
  // Unit operations.
  void SendToTarget(std::uint8_t RChan, std::uint8_t Rozk, std::uint16_t Count,
                    const std::uint8_t* Data);
  void UnlockSystem();
  bool UnlockAndSerial();
  std::string ReadProbe(std::uint8_t Port, const std::uint8_t (&request)[4], bool serial);
  // A new layout from the inventory: taken over by the link thread at the start of its next pass
  // (or at once when no thread runs), with the audio and D-channel outputs rebuilt when asked.
  bool ApplyLayout(const TInstConf& conf, bool outputs);
  void ApplyPendingLayout();
  void SetLayoutLocked(const TInstConf& conf);

  TK6OutRing out_;
  TLinkWake linkWake_;
  TK6StreamDecoder dec_{*this};
  std::unique_ptr<TByteLink> link_;
  TK6MgLink* mg_ = nullptr;  // link_ as the LAN link, when it is one
  std::shared_ptr<TMgStats> lanStats_ = std::make_shared<TMgStats>();
  // InstConf as other threads read it: written by the link thread (or before it runs) under this
  // lock, read under it by every thread but the link's.
  mutable Mutex ConfLock{lock_ranks::kK6Conf};
  // One synchronous operation at a time.
  Mutex syncOps_{lock_ranks::kK6SyncOps};
  Mutex layoutLock_{lock_ranks::kK6Layout};
  std::optional<TInstConf> pendingLayout_ GUARDED_BY(layoutLock_);
  bool pendingOutputs_ GUARDED_BY(layoutLock_) = false;
  std::atomic<std::uint32_t> layoutApplied_{0};
  std::atomic<bool> looping_{false};
  std::unique_ptr<std::uint8_t[]> roBufInp;
  std::unique_ptr<std::uint8_t[]> BufDRxChans, BufDTxChans;  // 256 x 4,096 each
  std::uint16_t BufDRxChansCnt[256] = {};
  std::uint16_t BufDTxChansCnt[256] = {};
  // A D-channel frame that outgrew its assembly buffer is dropped at its end.
  bool BufDRxOverflow[256] = {};
  bool BufDTxOverflow[256] = {};
  std::uint16_t LastLevel[kCardSlots][8] = {};
  std::uint32_t CheckLevTime[kCardSlots][8] = {};
  std::uint32_t wdogReqTime_ = 0;
  std::uint32_t statusPollTime_ = 0;
  std::uint8_t failCount_ = 1;
  std::uint8_t countdown_ = 5;
  std::uint32_t totalChan_ = 0;
  bool granul_ = false;
};

// The link thread of one unit.
class TK6Comm final : public TThread, public TK6CommCore {
 public:
  TK6Comm() = default;
  ~TK6Comm() override;
  using TK6CommCore::Run;  // the link's state, not the thread's entry
  // Asks the thread to end and waits up to timeoutMs. False when it did not end in time: the
  // object is then still in use by its thread and must be left alive.
  bool StopLink(std::uint32_t timeoutMs);

 protected:
  void Execute() override;
  bool LinkSleep(std::uint32_t ms) override { return Sleep(ms); }
  bool LinkTerminated() const override { return Terminated(); }
  bool LinkIdle(std::uint32_t ms) override;
};

// Stops a link thread; when it does not end in time the event is logged and the object is left
// alive (released, not freed), so its thread never touches freed state.
void StopAndFreeK6Comm(std::unique_ptr<TK6Comm>& comm, std::uint32_t timeoutMs);

}  // namespace orv
