#pragma once
// A simulated K6 recording unit on a pseudo-terminal, as its USB serial port would look. It
// answers the server's commands (start-up, watchdog, state, versions, serial numbers, the
// configuration blocks), streams A-law audio for the channels whose recording is on (from WAV
// files or generated tones), reports hook, ring, DTMF, busy and recording events, sends D-channel
// frames and level reports, and on request falls silent or damages what it sends.
//
// Written from the stream's description on its own, sharing no code with the server's link, so
// that each checks the other.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orv::peers {

struct K6SimCard {
  std::uint8_t kind = 0;       // 0x10-0x1F analogue, 0x21 ISDN with a D-channel per pair, ...
  std::uint8_t replyProt = 0;  // 0, 8 or 16
  std::uint8_t cmdProt = 0;    // 0 or 8; 16: takes no commands
  std::uint8_t first = 0;      // first unit channel
  std::uint8_t count = 0;      // channels; 0 = empty slot
};

struct K6SimOptions {
  // Default: two analogue cards of protocol 8, an ISDN card with a D-channel per pair and one
  // with a D-channel for the card, both protocol 16 for replies: 32 channels.
  std::array<K6SimCard, 5> cards{{{0x10, 8, 8, 0, 8},
                                  {0x10, 8, 8, 8, 8},
                                  {0x21, 16, 0, 16, 8},
                                  {0x31, 16, 0, 24, 8},
                                  {0, 0, 16, 0, 0}}};
  std::uint8_t voipFirst = 0;
  std::uint8_t voipCount = 0;
  std::string systSerial = "K6S00001";
  std::string systVersion = "V6.2.1";
  std::array<std::string, 5> cardSerial{"K6C00010", "K6C00011", "K6C00012", "K6C00013", ""};
  std::array<std::string, 5> cardVersion{"V5.0.2", "V5.1.0", "V4.3.0", "V4.3.0", ""};
  // Stream every channel's audio, not only those whose recording is on.
  bool streamAll = false;
  // The first byte of the system parameters (0xB6): 'A' or 0xF0-0xFF for a K6 system.
  std::uint8_t paramsKind = 'A';
  // How many unlocks the unit grants (-1: every one with the right serial number).
  int unlocksGranted = -1;
  // How many channel-type questions the unit answers (-1: all).
  int typeAnswers = -1;
  // Every this many ms each card reports the peak level code of its channels (0x7F), measured
  // on the channels' sources, which then play on whether streamed or not. 0: no reports.
  std::uint32_t levelReportMs = 0;
  // Audio samples per millisecond and channel: 8 is the line's pace; fewer pace a soak down.
  int samplesPerMs = 8;
  // The sources play (and a call loop counts its periods) from this long after the start; the
  // unit sends no audio before, so a server started beside it is ready for the first call.
  std::uint32_t startDelayMs = 0;
  // Keep every audio byte sent, per channel (SentAudio).
  bool keepSent = false;
};

struct K6SimCommand {
  std::uint8_t stream;  // 0-4 a card, 5 the system
  std::uint8_t code;
  std::uint8_t chan;
  std::vector<std::uint8_t> data;
};

// A playback frame of a card stream: the slot mask and the interleaved audio bytes after it.
struct K6SimPlayFrame {
  std::uint8_t stream;
  std::uint8_t mask;
  std::vector<std::uint8_t> audio;
};

// The server's command stream as a unit reads it, written from the stream's description apart
// from the server's decoder: frames on the main stream are for the system (stream 5); envelopes
// carry the frames of card streams 0-4 in each card's command protocol (8: a mask byte 0 after
// the start byte; a frame with any other mask is playback audio and is passed over).
class K6SimCommandReader {
 public:
  explicit K6SimCommandReader(const std::array<std::uint8_t, 5>& cmdProt) : prot_(cmdProt) {}
  // Bytes in; the commands they complete out. A frame cut at the end waits for the next call.
  std::vector<K6SimCommand> Feed(const std::uint8_t* data, std::size_t len);
  std::vector<K6SimCommand> Feed(const std::vector<std::uint8_t>& bytes) {
    return Feed(bytes.data(), bytes.size());
  }
  // The playback frames read so far, in order; taking them empties the list.
  std::vector<K6SimPlayFrame> TakePlayFrames() { return std::exchange(play_, {}); }

 private:
  void Inner(std::uint8_t stream, const std::vector<std::uint8_t>& in,
             std::vector<K6SimCommand>& out);

  std::array<std::uint8_t, 5> prot_;
  std::vector<K6SimPlayFrame> play_;
  std::vector<std::uint8_t> input_;  // main-stream bytes not yet read
};

class K6Sim {
 public:
  explicit K6Sim(K6SimOptions options = {});
  ~K6Sim();
  K6Sim(const K6Sim&) = delete;
  K6Sim& operator=(const K6Sim&) = delete;

  // Opens the pseudo-terminal and starts serving. False when no pseudo-terminal could be had.
  bool Start();
  // Stops serving and closes the pseudo-terminal (the device disappears, as an unplugged unit).
  void Stop();
  // The device path the server opens.
  std::string DevicePath() const { return path_; }

  // Audio sources, by unit channel 0-31: a WAV file (8 kHz mono, A-law or 16-bit PCM), looped;
  // or a tone. Without a source a channel carries a quiet idle pattern.
  bool SetChannelWav(std::uint8_t ch, const std::string& path);
  void SetChannelTone(std::uint8_t ch, double hz, double dbm0);
  // Samples a channel's WAV source has played since it was set (it plays on while the channel
  // is not streamed when level reports are on): where the channel is in its file's loop.
  std::uint64_t SourcePlayed(std::uint8_t ch) const;

  // Events of a unit channel; sent in the channel's card stream.
  void Hook(std::uint8_t ch, bool offHook);
  void Ring(std::uint8_t ch, bool on);
  void Busy(std::uint8_t ch, bool on);
  void LineChange(std::uint8_t ch);
  void Dtmf(std::uint8_t ch, char digit);
  // A D-channel frame of channel ch (of an ISDN card), cut into pieces of at most piece bytes.
  void SendDChannel(std::uint8_t ch, const std::vector<std::uint8_t>& frame, bool transmit,
                    std::size_t piece = 64);
  // A level report of card slot s: eight levels.
  void SendLevels(std::uint8_t slot, const std::array<std::uint16_t, 8>& levels);
  // Bytes sent as they are.
  void SendRaw(const std::vector<std::uint8_t>& bytes);
  // Card slot s pauses playback (0xD6) or is ready again (0xD7).
  void CardBusy(std::uint8_t slot, bool busy);

  // VoIP copies, as a unit watching the phones' LAN hands them over. A SIP message to a recorded
  // phone goes out as 0x50, one from a phone as 0x51 (channel byte 0). An RTP datagram whose
  // destination port the server named for a VoIP channel goes out on that channel, as 0x54 for a
  // port named with 36 and 0x55 for one named with 37; any other is reported as unassigned RTP
  // (0x56) in a 16-byte record: destination and source IPv4 address at 0 and 4, destination and
  // source port at 8 and 10, high byte first. 38 forgets the channel's ports. Returns the code
  // sent for the datagram.
  void SendSip(const std::vector<std::uint8_t>& message, bool fromPhone);
  std::uint8_t SendRtp(std::uint32_t srcIp, std::uint16_t srcPort, std::uint32_t dstIp,
                       std::uint16_t dstPort, const std::vector<std::uint8_t>& datagram);
  // Waits up to timeoutMs (real time) until the server named RTP port `port` (36 or 37).
  bool WaitForRtpPort(std::uint16_t port, int timeoutMs) const;
  // The raw copy of a datagram of the phones' LAN, which the unit hands over while the server has
  // asked for raw frames (0xC3 with 1, until 0xC3 with 0): the whole Ethernet frame (IPv4, UDP),
  // as 0x5F when the recorded phone sent it and as 0x5E otherwise. False, and nothing sent, while
  // raw frames are off.
  bool SendLanFrame(std::uint32_t srcIp, std::uint16_t srcPort, std::uint32_t dstIp,
                    std::uint16_t dstPort, const std::vector<std::uint8_t>& payload, bool fromPhone);
  bool RawLanOn() const { return rawLan_; }
  // Where the audio sources' loops begin, on the steady clock in ms: the start (and its delay).
  std::uint64_t StartMs() const { return audioStartMs_; }
  // Bytes queued and not yet written to the server.
  std::size_t Pending() const;

  // Configuration blocks 0-3 as the unit holds them (block 0 carries the card layout). A block is
  // written only after an unlock with the system's serial number, one unlock per write or reset.
  std::vector<std::uint8_t> ConfigBlock(int block) const;
  void SetConfigBlock(int block, const std::vector<std::uint8_t>& bytes);
  int Resets() const { return resets_; }

  // Silent: still takes the commands (Commands() lists them) but sends nothing.
  void SetSilent(bool silent) { silent_ = silent; }
  // Damaged: every frame sent has a byte changed or is cut short, at random.
  void SetDamaged(bool damaged) { damaged_ = damaged; }

  // What the server sent, in order; the playback frames apart.
  std::vector<K6SimCommand> Commands() const;
  std::vector<K6SimPlayFrame> PlayFrames() const;
  int CountCommands(int stream, int code) const;
  void ClearCommands();
  // Waits up to timeoutMs (real time) until the server sent that command count times.
  bool WaitForCommand(int stream, int code, int count, int timeoutMs) const;
  bool SystemRunning() const { return systemRunning_; }
  bool RecordingOn(std::uint8_t ch) const { return recording_[ch & 31]; }
  std::uint64_t AudioBytesSent() const { return audioBytes_; }
  // Every audio byte sent for unit channel ch, in order (with keepSent).
  std::vector<std::uint8_t> SentAudio(std::uint8_t ch) const;
  // Held: no audio is sent (recording state and events go on). Returns once a pass that was
  // already sending has finished, so what SentAudio gives afterwards is all that will be sent.
  void HoldAudio(bool hold) {
    std::lock_guard l(streamPass_);
    holdAudio_ = hold;
  }

 private:
  struct Source {
    std::vector<std::uint8_t> alaw;  // looped
    std::size_t pos = 0;
    std::uint64_t played = 0;
    double hz = 0, amp = 0, phase = 0;
  };

  void Serve();
  void HandleCommand(std::uint8_t stream, std::uint8_t code, std::uint8_t chan,
                     const std::vector<std::uint8_t>& data);
  void Reply(std::uint8_t stream, std::uint8_t code, std::uint8_t chan,
             const std::vector<std::uint8_t>& data = {});
  void CardEvent(std::uint8_t ch, std::uint8_t code, const std::vector<std::uint8_t>& data = {});
  void Send(std::vector<std::uint8_t> bytes, bool mayDrop);
  void StreamAudio(std::uint64_t nowMs);
  void ReportLevels(std::uint64_t nowMs);
  std::uint8_t NextSample(std::uint8_t ch);
  int SlotOf(std::uint8_t ch) const;

  K6SimOptions opt_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the line settings survive the server closing its side
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::atomic<bool> holdAudio_{false};
  std::atomic<bool> damaged_{false};
  std::atomic<bool> systemRunning_{false};
  std::atomic<bool> rawLan_{false};
  std::atomic<bool> recording_[32]{};
  std::atomic<std::uint64_t> audioBytes_{0};
  std::uint32_t rng_ = 12345;

  mutable std::mutex m_;  // commands, sources, outgoing queue
  std::mutex streamPass_;  // held over one audio pass, from the hold check to the last send
  mutable std::condition_variable cv_;
  std::vector<K6SimCommand> commands_;
  std::vector<K6SimPlayFrame> playFrames_;
  Source sources_[32];
  std::vector<std::uint8_t> sent_[32];  // with keepSent
  std::vector<std::uint8_t> pending_;  // events queued by the test, sent by the serving thread
  K6SimCommandReader reader_;
  std::array<std::vector<std::uint8_t>, 4> blocks_;  // under m_
  struct RtpRoute {
    std::uint8_t chan;
    std::uint8_t code;  // 0x54 or 0x55
  };
  std::map<std::uint16_t, RtpRoute> rtpRoutes_;  // by destination port; under m_
  bool unlocked_ = false;                            // serving thread only
  int unlocksGiven_ = 0;
  int typesGiven_ = 0;
  std::atomic<int> resets_{0};
  std::uint64_t audioStartMs_ = 0;  // set by Start before the serving thread runs
  std::uint64_t audioSamplesDone_ = 0;
  std::uint64_t levelsSentMs_ = 0;        // serving thread only
  std::array<std::uint8_t, 32> peak_{};  // under m_: peak level code since the last report
  std::uint32_t levelReports_ = 0;        // serving thread only
};

// The steady clock in ms, as the unit counts its time (StartMs and its sources' pace).
std::uint64_t K6SimNowMs();

// A-law of a 16-bit linear sample (G.711), with the unit's rule that 0xD5 never appears in audio.
std::uint8_t K6SimALaw(std::int16_t sample);

}  // namespace orv::peers
