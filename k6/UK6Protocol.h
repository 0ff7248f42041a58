#pragma once
// The protocol of the link to one K6 unit: it frames commands into the output ring, is fed the
// unit's reply stream and acts on each reply (the link's events, the answers the synchronous
// operations wait for, the D-channel frames, the SIP decoder's captures and calls, the check for
// frozen level reports), and keeps the unit's schedule (start burst, status poll, watchdog
// request and silence, periodic step, stop) on the process clock. It owns no thread and no port:
// the link (TK6CommCore, UK6Util.h) moves bytes between it and the byte link and runs its steps.
// The reply dispatch is in UK6Dispatch.cpp.
//
// It decodes by the link thread's copy of the unit layout (UK6Layout.h) and hands each audio
// block to the channel hand-off (UK6AudioHandOff.h). Commands may come from any thread: they are
// framed under the output ring's lock by the layout's command protocols, a copy the ring's lock
// guards.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/ShortString.h"
#include "core/USyncBuf.h"
#include "k6/UK6AudioHandOff.h"
#include "k6/UK6Conf.h"
#include "k6/UK6Layout.h"
#include "k6/UK6SipIf.h"
#include "k6/UK6Stream.h"
#include "platform/ByteLink.h"
#include "platform/Mutex.h"

namespace orv {

inline constexpr std::uint32_t kK6DChanAssembly = 4096;

// Timing of the unit's schedule.
inline constexpr std::uint32_t kK6WatchdogPeriodMs = 1000;
inline constexpr std::uint32_t kK6WatchdogSilenceMs = 5000;
inline constexpr std::uint32_t kK6StatusPeriodMs = 1500;
inline constexpr std::uint32_t kK6RecOnRepeatMs = 2500;
inline constexpr std::uint32_t kK6LevelFreezeMs = 60000;
// The longest idle wait of the link thread: bounds what no due time covers (a changed
// after-connect flag, a stop asked without StopLink).
inline constexpr std::uint32_t kK6IdleWaitMaxMs = 1000;

// Bits of the first state byte that say a unit runs; the status poll starts it again otherwise.
inline constexpr std::uint8_t kK6SystemRunningBit = 0x80;
inline constexpr std::uint8_t kK6CardRunningBit = 0x40;

// Event numbers the link reports.
inline constexpr std::uint8_t kEventUsbFtdiReset = 50;
inline constexpr std::uint8_t kEventUsbAllReset = 51;
inline constexpr std::uint8_t kEventCardReset = 112;

inline constexpr std::size_t kK6ConfigBlock = 2048;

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

class TK6Protocol : public TK6ReplySink {
 public:
  TK6Protocol(TK6UnitLayout& layout, TK6AudioHandOff& audio);
  ~TK6Protocol() override;
  TK6Protocol(const TK6Protocol&) = delete;
  TK6Protocol& operator=(const TK6Protocol&) = delete;

  // ---- Set by the owner before the link runs.
  std::uint8_t Instance = 1;
  // Watchdog requests and the reconnection on silence; the status poll. The synchronous
  // operations switch both off for their duration.
  std::atomic<bool> WatchDog{false};
  std::atomic<bool> CardStat{false};
  // Coded events; by default the event log.
  std::function<void(std::uint8_t, std::uint32_t, std::uint16_t, const std::string&)> OnSystemEvent;
  // The SIP decoder of this unit; none on a unit without VoIP.
  std::unique_ptr<TSIPDecodIf> SIPDecod;
  // The module's after-connect flag (kept by the channel handlers): 0 periodic step every
  // 1,000 ms, 1 every 100 ms, other values stop it.
  std::atomic<std::uint8_t> AfterConnFlag{0};

  // ---- Events, raised on the link's thread; an empty one is skipped. (The audio event is the
  // hand-off's.)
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
  TChanEvent OnData, OnRecStart;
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

  // ---- Answers of the unit, polled by the synchronous operations on other threads.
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

  // Per-channel queues of the D-channel frames (each with its own lock); created when the link
  // starts, on the link thread.
  std::unique_ptr<TBufPacket16> BufDChan[256];

  // ---- Command side; any thread.
  void SendCommand(std::uint8_t Stream, std::uint8_t Rozk, std::uint8_t Chan, std::uint16_t Count,
                   const std::uint8_t* Data) EXCLUDES(out_.CriticTx);
  void SendData(std::uint8_t Stream, std::uint16_t Count, const std::uint8_t* Data) EXCLUDES(out_.CriticTx);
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
  // Bytes waiting in the output ring.
  std::uint32_t OutPending() EXCLUDES(out_.CriticTx);
  // Ends the link thread's idle wait (a command queued, a layout to take over, a playback begun).
  void WakeLink() { linkWake_.Signal(); }
  // Copies of a configuration block (0-3), under the lock.
  bool ReadSystConfig(std::uint8_t block, std::uint8_t out[kK6ConfigBlock]) const EXCLUDES(FieldLock);
  bool WriteSystConfig(std::uint8_t block, const std::uint8_t in[kK6ConfigBlock]) EXCLUDES(FieldLock);
  // Whole seconds since the last watchdog answer of the system; 0 before any.
  std::uint32_t GetDeltaComm() const;

  // ---- The link thread.
  // Decodes bytes as the main reply stream, as the link does with what it read.
  void DecodeReplies(const std::uint8_t* data, std::size_t len) { dec_.DecodeMain(data, len); }
  // Test entry: dispatches a frame as if card slot 0 sent it on the main stream.
  void DebugRozk(std::uint8_t Rozk, const std::uint8_t* Data, std::uint16_t Count, TRoDec& roD);
  // Milliseconds until the next step of the schedule is due (status poll, watchdog request and
  // silence, periodic step, SIP time-out), at most kK6IdleWaitMaxMs.
  std::uint32_t IdleWaitMs();
  void ResetOutBuf() EXCLUDES(out_.CriticTx);
  void ResetAudioBufs();
  void ResetDChansBufs();
  // The D-channel queues of the layout's cards: one per pair of channels, or one per card.
  void ResetDChanOuts();

  // The reply dispatch (called by the decoder).
  void DispatchReply(const TRoDec& d, std::uint8_t b, std::uint8_t c) override;
  void AudioBlock(std::uint8_t u, const std::uint8_t* block) override;

 protected:
  TLinkWake& LinkWake() { return linkWake_; }
  // Raises a coded event through OnSystemEvent, or to the event log.
  void Event(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1, const std::string& Par2);
  // The decoders and the command framing follow conf (the link thread's layout).
  void FollowLayout(const TInstConf& conf) EXCLUDES(out_.CriticTx);
  // The decoders of the main stream and the sub-streams start afresh.
  void ResetDecoders() { dec_.ResetProtocols(); }
  // Moves up to max bytes of the output ring into out.
  std::uint32_t TakeOutput(std::uint8_t* out, std::uint32_t max) EXCLUDES(out_.CriticTx);

  // ---- The schedule, run by the link.
  // Every answer flag and field cleared, and the schedule's times.
  void ResetAnswers();
  // After a connection step: the watchdog's bases and, on a connected link, the start burst;
  // the status poll and the periodic step count from now.
  void StartUnit(bool connected);
  // The watchdog counts from now (a reconnection began).
  void RestartWatchdog();
  // Status poll: start again what is not running, then ask every state again.
  void StatusStep(bool terminating);
  // Watchdog request, and the release of a SIP call whose time-out has passed.
  void WatchdogStep();
  // Periodic step: recording asked again where no audio comes, and OnPeriod.
  void PeriodicStep();
  // The system has not answered the watchdog for longer than kK6WatchdogSilenceMs.
  bool WatchdogSilent() const;
  // The stop of every card stream and the system, as a link that ends sends it.
  void StopUnit();
  // As the link ends: every call in progress hands over what its RTP window still holds.
  void SipFlushAll();

 private:
  void SendToTarget(std::uint8_t RChan, std::uint8_t Rozk, std::uint16_t Count, const std::uint8_t* Data);
  void WritePacketLog(const TGetDebugPath& path, const char* kind, const TRoDec& d);
  void SipCommonStep(bool sipPacket, std::uint16_t port1, std::uint16_t port2);
  void DChannelPiece(const TRoDec& d, std::uint8_t c, bool tx);
  void DChannelEnd(const TRoDec& d, std::uint8_t c, bool tx, bool marked);
  void LevelStep(const TRoDec& d, std::uint8_t c, std::uint8_t ch);
  void StateStep(const TRoDec& d, std::uint8_t c, bool card);
  void RtpStep(const TRoDec& d, bool tx);
  // A mixed block of n bytes of SIP line `line` handed to its channel.
  void SipBlock(std::uint8_t line, std::uint16_t n);
  void SipFlush(std::uint8_t line);
  // The end of a SIP call on line v: its audio, the VoIP release and the recording's stop.
  void SipCallEnd(std::uint8_t v);
  // The reply families of the dispatch.
  void LineReply(const TRoDec& d, const TK6Origin& o);
  void CaptureReply(const TRoDec& d);
  void PacketReply(const TRoDec& d);
  void DChannelReply(const TRoDec& d, std::uint8_t c);
  void AnswerReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o);
  void RunReply(const TRoDec& d, std::uint8_t c, const TK6Origin& o);

  // The link thread's layout.
  const TInstConf& Conf() const { return layout_.InstConf; }

  TK6UnitLayout& layout_;
  TK6AudioHandOff& audio_;
  TK6OutRing out_;
  // The command protocol of each stream, as the layout gives it.
  std::uint8_t ouSubProt_[kSubStreams] GUARDED_BY(out_.CriticTx) = {};
  TLinkWake linkWake_;
  TK6StreamDecoder dec_{*this};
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
};

}  // namespace orv
