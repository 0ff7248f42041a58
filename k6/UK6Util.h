#pragma once
// The link to one K6 unit. TK6CommCore puts the link's three parts together behind the names the
// rest of the server uses: the protocol (UK6Protocol.h: commands, the reply stream and what each
// reply does, the unit's schedule), the unit layout (UK6Layout.h) and the channels' audio
// hand-off (UK6AudioHandOff.h). Of its own it runs the link: it opens the byte link and reconnects
// with a back-off, restarts USB devices when a unit stays unreachable, moves bytes between the
// byte link and the protocol in each loop pass, takes over a new layout, and carries the
// synchronous operations of the other threads (configuration, inventory, discovery; UK6Unit.cpp).
// It owns no thread: its loop pass is driven by whoever runs it, reads time through the process
// clock and sleeps through an overridable call, so tests step a manual clock. TK6Comm is the thin
// thread that runs the pass.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ShortString.h"
#include "k6/UK6AudioHandOff.h"
#include "k6/UK6Codes.h"
#include "k6/UK6Conf.h"
#include "k6/UK6Layout.h"
#include "k6/UK6Mg.h"
#include "k6/UK6Protocol.h"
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

// Timing of the link.
inline constexpr std::uint32_t kK6ReconnectStepMs = 5000;
inline constexpr std::uint32_t kK6ReconnectPauseMs = 1000;
inline constexpr std::uint32_t kK6SerialChunk = 512;
// After a pass that only took the unit's bytes, the next one waits this long: the unit sends a
// burst every few milliseconds, and one pass for several of them costs one wake-up, not several.
inline constexpr std::uint32_t kK6InputPassMs = 4;
inline constexpr std::uint32_t kK6SerialReadMax = 32768;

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


class TK6CommCore : public TK6UnitLayout, public TK6AudioHandOff, public TK6Protocol {
 public:
  TK6CommCore();
  ~TK6CommCore() override;
  TK6CommCore(const TK6CommCore&) = delete;
  TK6CommCore& operator=(const TK6CommCore&) = delete;

  // ---- Set by the owner before the link runs (with Instance, WatchDog, CardStat, InstConf, the
  // SIP decoder and the events of the parts).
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
  // The working folder (ends with '/'): serial cache files and the port map live there. Empty:
  // the process's data folder.
  std::string WorkFolder;
  // Opens the byte link; by default the unit's serial port (port map, USBnPort).
  std::function<std::unique_ptr<TByteLink>()> LinkFactory;
  // USB device restarts when the unit stays unreachable; none: the restarts report -1.
  UsbReset* UsbRestart = nullptr;
  // Restart every USB device of the machine at the 12th failure, not only the units' own.
  bool RestartAllUsbDevices = false;
  // What ended the link thread unexpectedly (an exception); by default standard error.
  std::function<void(const std::string&)> OnLinkFault;
  // Set by the play event while a playback of this unit is paced out (8 bytes a millisecond):
  // the link then passes every millisecond instead of sleeping until its next due time.
  std::atomic<bool> Playing{false};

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
  // The link statistics of the LAN link.
  std::uint8_t ReadErrQuality() const { return lanStats_->ReadErrQuality(); }
  std::uint32_t ReadTim() const { return lanStats_->ReadTim(); }

  // ---- The loop: BeginExecute, Pass until it returns false, EndExecute.
  void BeginExecute();
  bool Pass();
  void EndExecute();

  // The decoders start afresh on InstConf, with sub-stream 7 read as protocol 0.
  void ResetProtocols();
  // The channels of InstConf's cards and VoIP lines carry audio; InstConf's TotalChan and Granul
  // count them.
  void ResetAudioOuts();
  // Reports what ended the loop (called by the thread's one catch).
  void ReportLinkFault(const std::string& what);

  std::uint8_t ReconnectFailures() const { return failCount_; }
  // The datagram layer of an open LAN link (the link thread's; tests look at it).
  TK6MgLink* LanLink() const { return mg_; }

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

 private:
  bool OpenLink();
  void CloseLink();
  void AfterConnect();
  void ResetLinkCounters();
  bool Reconnect();
  void LoadSerialCache();
  void Stage(std::uint32_t bit);
  std::string Folder() const;
  int RestartUsb(bool all);
  // One pass's output: LAN, everything that fits to the datagram layer; USB, one chunk to the
  // port. False when the write failed (the link reconnected).
  bool PassOutput(bool& busy);
  // One pass's input, decoded. False when the link failed (the link reconnected).
  bool PassInput(bool& busy);
  // Unit operations.
  void UnlockSystem();
  bool UnlockAndSerial();
  std::string ReadProbe(std::uint8_t Port, const std::uint8_t (&request)[4], bool serial);
  // A new layout from the inventory: taken over by the link thread at the start of its next pass
  // (or at once when no thread runs), with the audio and D-channel outputs rebuilt when asked.
  bool ApplyLayout(const TInstConf& conf, bool outputs);
  void ApplyPendingLayout();

  std::unique_ptr<TByteLink> link_;
  TK6MgLink* mg_ = nullptr;  // link_ as the LAN link, when it is one
  std::shared_ptr<TMgStats> lanStats_ = std::make_shared<TMgStats>();
  // One synchronous operation at a time.
  Mutex syncOps_{lock_ranks::kK6SyncOps};
  std::atomic<bool> looping_{false};
  std::unique_ptr<std::uint8_t[]> roBufInp;
  std::uint8_t failCount_ = 1;
  std::uint8_t countdown_ = 5;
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
