#pragma once
// A simulated K6 module as the x86 variant reaches it over USB: the module itself (K6UsbSimModule)
// is fed the bytes the server writes and holds the bytes it sends back, multiplexed as a module of
// kind 'N', 'P' or 'O' sends them. It answers the kind query, reports its channel types and
// version (0x1D) after every reset, answers the watchdog (0x9B), acknowledges the channel
// commands, streams audio for the channels whose recording is on, answers level and PRI state
// requests, and sends levels, DTMF, rings, display and PRI frames and overflow reports on request.
// On request it falls silent, sends garbage and hands its bytes over in small pieces. Everything it
// receives is logged as frames.
//
// K6UsbSimServer serves a set of modules to the server's simulated-device driver over a Unix
// socket (the program K6UsbSim), one request and its answer at a time.
//
// Written from the frames' description on its own, sharing no code with the server, so that each
// checks the other.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::peers {

struct K6UsbSimOptions {
  char kind = 'N';  // 'N', 'P' or 'O'
  std::string serial = "K6U00001";
  std::string description = "K6 Digital Record";
  std::string version = "K6 USB V4.20 USBb";
  // Channel type texts of the 32 channels (reported after a reset); empty: not reported.
  std::array<std::string, 32> types;
  // Bytes of the kind answer (10 as a module answers; 0: no answer, as old modules).
  int kindAnswerBytes = 10;
  // Kind 'O': the cards (bit k-1: card k) that deliver each pair of channels as a stream of its own.
  std::uint8_t cardPorts = 0;
  // The PRI state report (0x58) sent for each state request: d0, receive, transmit.
  std::array<std::uint8_t, 3> priState{0, 0, 0};
  std::array<std::uint8_t, 14> priConfig{};
  // Whether PRI state requests are answered at all.
  bool priAnswers = true;
  // The level reported for a level request.
  std::uint16_t level = 0x1000;
  // Audio bytes per millisecond for each channel whose recording is on; 0: none.
  int audioPerMs = 8;
};

struct K6UsbSimFrame {
  std::uint8_t address;
  std::uint8_t command;
  std::vector<std::uint8_t> data;
};

class K6UsbSimModule {
 public:
  explicit K6UsbSimModule(K6UsbSimOptions options = {});

  const K6UsbSimOptions& Options() const { return opt_; }
  // The server writes; complete frames are logged and answered.
  void Write(const std::uint8_t* data, std::size_t len);
  std::size_t Waiting() const;
  // Takes up to len waiting bytes (no more than the piece size when one is set).
  std::size_t Read(std::uint8_t* data, std::size_t len);
  // Streams the audio of the recording channels for ms milliseconds.
  void Advance(std::uint32_t ms);

  // Frames sent: on the stream of channel 0-31, or the module's own.
  void SendChannelFrame(std::uint8_t ch, std::uint8_t command, const std::vector<std::uint8_t>& data = {});
  void SendModuleFrame(std::uint8_t command, const std::vector<std::uint8_t>& data = {});
  // A short frame (0x90-0x9F) on the channel's stream or the module's.
  void SendChannelShort(std::uint8_t ch, std::uint8_t command);
  void SendModuleShort(std::uint8_t command);
  // Bytes put into the output as they are, outside the multiplexing.
  void SendRaw(const std::vector<std::uint8_t>& bytes);

  // Faults.
  void SetSilent(bool silent);
  void SetPieceSize(std::size_t bytes);  // 0: whole
  // Watchdog requests are not answered.
  void SetWatchdogMute(bool mute);
  // Channel commands (0x80-0x83) are not acknowledged.
  void SetAckMute(bool mute);

  // What came in.
  std::vector<K6UsbSimFrame> Log() const;
  void ClearLog();
  int Count(std::uint8_t address, std::uint8_t command) const;
  int CountCommand(std::uint8_t command) const;
  bool Recording(std::uint8_t ch) const;
  std::vector<std::uint8_t> PlayedAudio(std::uint8_t ch) const;
  int Resets() const;

 private:
  void Handle(const K6UsbSimFrame& f);
  void Queue(int stream, const std::vector<std::uint8_t>& frame);
  void Multiplex();
  void ReportIdentity();

  K6UsbSimOptions opt_;
  mutable std::mutex lock_;
  std::vector<std::uint8_t> in_;
  std::deque<std::uint8_t> out_;
  // Kind 'N' and 'P': the bytes of each stream (0-3 cards, 4 module) waiting for their headers;
  // kind 'O': the address and byte pairs.
  std::array<std::deque<std::uint8_t>, 5> streams_;
  std::array<std::deque<std::pair<std::uint8_t, std::uint8_t>>, 17> pairs_;  // 16 sub-streams + module
  std::vector<K6UsbSimFrame> log_;
  std::array<bool, 32> recording_{};
  std::array<std::vector<std::uint8_t>, 32> played_;
  std::array<std::uint32_t, 32> phase_{};
  bool silent_ = false;
  bool watchdogMute_ = false;
  bool ackMute_ = false;
  std::size_t piece_ = 0;
  int resets_ = 0;
  double audioDue_ = 0;
};

// Serves modules over a Unix socket to the server's simulated-device driver.
class K6UsbSimServer {
 public:
  K6UsbSimServer() = default;
  ~K6UsbSimServer();
  // The modules are owned by the caller and outlive the server.
  void Add(K6UsbSimModule* module);
  bool Start(const std::string& socketPath);
  void Stop();

 private:
  void Serve();
  void Session(int fd);

  std::string path_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<K6UsbSimModule*> modules_;
  std::map<std::int32_t, K6UsbSimModule*> open_;
  std::int32_t nextHandle_ = 1;
  // Each module plays in real time while served: the last time it was brought up to date.
  std::map<K6UsbSimModule*, std::chrono::steady_clock::time_point> last_;
};

}  // namespace orv::peers
