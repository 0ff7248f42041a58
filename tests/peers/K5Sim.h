#pragma once
// A simulated K5 recorder. The recorder itself (K5SimRecorder) is fed request bytes and gives
// reply bytes, holding a configuration image, status and identity blocks, a record buffer, the
// beeper and the data stream, which hands the record buffer over as raw bytes at a set pace
// once the stream-on command came. K5Sim serves it over a pseudo-terminal or a loop link in the
// test's process (the serial cable, optionally behind a simulated AT modem: K5SimLine), over
// TCP on loopback (which also answers the Lumo service's DATACNT/DATAGET lines and the IP
// module's settings page) and as the USB driver "\\.\Quelda_1". On request it misbehaves:
// drops, delays, cuts or corrupts its replies.
//
// Written from the frame's description on its own, sharing no code with the server's link, so
// that each checks the other.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct termios;

namespace orv::peers {

inline constexpr std::size_t kK5SimImageSize = 4608;
inline constexpr std::uint32_t kK5SimCapacity = 8000;

enum class K5SimFault {
  None,
  Drop,           // no reply at all (the request is not carried out)
  BadChecksum,    // the last byte is wrong
  BadStart,       // a start byte other than 0xD5, checksum right
  BadEcho,        // the command echo lacks bit 7, checksum right
  WrongB1,        // B1 of the reply differs, checksum right
  WrongSequence,  // the sequence byte jumps by four, checksum right
  Cut,            // the last byte is missing
  Long,           // one byte too many
};

// A call record as the recorder stores it, dated now: the class bit, the date as packed decimal
// digits in bytes 1-4 (year from 2020, no seconds), the port, the duration, and the numbers
// (digits only) as nibbles from byte 15 on, each ending with its marked last digit; an absent
// number is nibble 15.
std::array<std::uint8_t, 32> K5SimCallRecord(const std::string& extension, const std::string& number,
                                            unsigned seconds, unsigned port);

class K5SimRecorder {
 public:
  K5SimRecorder();

  // Request bytes in, reply bytes out (empty: nothing to answer yet). Bytes before a start byte
  // and frames with a wrong checksum are thrown away.
  std::vector<std::uint8_t> Feed(const std::uint8_t* data, std::size_t len);
  // Drops a half-received request (the USB driver's clear request).
  void ClearInput();

  // count replies are damaged this way, after skip good ones.
  void SetFault(K5SimFault fault, int count = 1, int skip = 0);
  // Every reply, starting with the next, waits this long (the threaded transports only).
  void SetDelayMs(std::uint32_t ms);
  std::uint32_t DelayMs() const;

  std::vector<std::uint8_t> Image() const;
  void SetImage(const std::vector<std::uint8_t>& image);
  // A status block served as given (1, 2 and 17; and 0, replacing the computed buffer state).
  void SetStatusBlock(std::uint8_t block, const std::array<std::uint8_t, 32>& bytes);
  void ClearStatusBlock(std::uint8_t block);
  void SetIdentityBlock(std::uint8_t block, const std::array<std::uint8_t, 32>& bytes);
  void AddRecord(const std::array<std::uint8_t, 32>& record);
  std::size_t RecordCount() const;
  bool Beeper() const;
  bool Streaming() const;

  // ---- Data stream: after the stream-on command (0x75) the recorder hands over its record
  // buffer as the exchange's raw data line: the bytes of each data-frame record, in order, each
  // record leaving the buffer once its bytes are out. They flow at bytesPerSecond of the process
  // clock (0: at once), until the stream-off command (0x74).
  void SetStreamPace(std::uint32_t bytesPerSecond);
  // The stream bytes due now; empty while the stream is off or nothing is due. The transports
  // ask for them as they serve.
  std::vector<std::uint8_t> TakeStream();
  // Stream bytes handed over so far.
  std::size_t StreamedBytes() const;
  void SetSequence(std::uint8_t next);

  // Every complete request frame received, as it came over the wire.
  std::vector<std::vector<std::uint8_t>> Requests() const;
  void ClearRequests();
  int CountCommand(std::uint8_t cmd) const;

  // ---- Boot loader (entered by command 0x7E once enabled, left by "BOOT"): text lines ended
  // by CR. Not enabled, the recorder ignores 0x7E and keeps answering frames.
  void EnableBootLoader(bool on);
  bool InBootLoader() const;
  void SetBootLoader(bool on);
  // Every boot loader line received, without its CR.
  std::vector<std::string> BootLines() const;
  // The answer to VERS (normally 10 bytes); tests shorten it.
  void SetVersAnswer(const std::string& answer);
  // The next count PAGE lines are refused with "ER\r\n" (silent: not answered at all).
  void RefusePages(int count, bool silent = false);
  // The pages written so far, by flash address; a page's line is checked before it is taken.
  std::map<std::uint16_t, std::vector<std::uint8_t>> FlashedPages() const;
  bool Booted() const;  // "BOOT" arrived

  // ---- Flash dump (command 0x7D): the raw bytes sent back.
  void SetFlash(const std::vector<std::uint8_t>& bytes);

  // ---- Memory card (memory frames 0x60 read, 0x50 write of 512-byte blocks).
  enum class CardFault { None, Refuse, BadSum, Drop, BadAckByte };
  void SetCardFault(CardFault fault, int count = 1);
  std::vector<std::uint8_t> CardBlock(std::uint32_t block) const;
  void SetCardBlock(std::uint32_t block, const std::vector<std::uint8_t>& bytes);
  std::size_t CardWrites() const;
  std::vector<std::uint32_t> CardWriteOrder() const;

 private:
  std::vector<std::uint8_t> HandleBootLine(const std::string& line);
  std::vector<std::uint8_t> HandleMemory(const std::vector<std::uint8_t>& req);
  std::vector<std::uint8_t> FinishCardWrite();
  CardFault NextCardFault();

  std::vector<std::uint8_t> Handle(const std::vector<std::uint8_t>& req);
  std::vector<std::uint8_t> Reply(std::uint8_t b1, std::uint8_t cmd,
                                   const std::uint8_t* data, std::size_t n);
  K5SimFault NextFault();

  mutable std::mutex mutex_;
  std::vector<std::uint8_t> input_;
  std::vector<std::uint8_t> image_;
  std::map<std::uint8_t, std::array<std::uint8_t, 32>> status_;
  std::array<std::array<std::uint8_t, 32>, 5> identity_{};
  std::deque<std::array<std::uint8_t, 32>> records_;
  std::uint32_t tenths_ = 12345;
  std::uint32_t firstPos_ = 0;
  bool beeper_ = false;
  bool streaming_ = false;
  std::uint32_t streamPace_ = 0;
  std::uint64_t streamStart_ = 0;  // process-clock tick of the stream-on command
  std::size_t streamSent_ = 0;     // bytes since then
  std::size_t streamTotal_ = 0;
  std::vector<std::uint8_t> streamPending_;  // bytes of the record being handed over
  std::uint8_t seq_ = 0x40;
  K5SimFault fault_ = K5SimFault::None;
  int faultCount_ = 0;
  int faultSkip_ = 0;
  K5SimFault current_ = K5SimFault::None;  // of the request being handled
  std::uint32_t delayMs_ = 0;
  std::vector<std::vector<std::uint8_t>> requests_;

  bool bootLoader_ = false;
  bool boot_ = false;
  bool booted_ = false;
  std::vector<std::string> bootLines_;
  std::string versAnswer_ = "K5BOOT1.0\r";
  std::string testAnswer_ = "T7A93C5E\r\n";
  int refusePages_ = 0;
  bool refuseSilent_ = false;
  std::map<std::uint16_t, std::vector<std::uint8_t>> pages_;
  std::vector<std::uint8_t> flash_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> card_;
  CardFault cardFault_ = CardFault::None;
  int cardFaultCount_ = 0;
  CardFault ackFault_ = CardFault::None;
  bool writePending_ = false;
  std::uint32_t writeBlock_ = 0;
  std::vector<std::uint8_t> writeData_;
  std::vector<std::uint32_t> cardWrites_;
};

// The recorder's modem as the PC's modem sees it.
struct K5SimModemOptions {
  std::string dialAnswer = "CONNECT 57600\r\n";  // e.g. "BUSY\r\n", "NO CARRIER\r\n"; "" never
  bool silent = false;                           // answers nothing at all
};

// The recorder's serial line as the PC sees it: the cable straight to the recorder, or a modem
// that takes AT commands until a dial connects and then carries the recorder's bytes. Fed what
// the PC writes, it gives what goes back; the pseudo-terminal and the tests' loop links both
// serve it.
class K5SimLine {
 public:
  K5SimLine(std::shared_ptr<K5SimRecorder> recorder, bool modem, K5SimModemOptions options);
  std::vector<std::uint8_t> Feed(const std::uint8_t* data, std::size_t len);
  // What the recorder sends unasked (its data stream) once the line carries its bytes.
  std::vector<std::uint8_t> Unasked();
  bool Carrier() const { return carrier_.load(); }
  void HangUp();
  std::vector<std::string> Commands() const;
  // The modem's status lines as the PC's port reads them (kSerialLine* bits); a cable has none.
  std::uint32_t Lines() const;
  bool Modem() const { return modem_; }

 private:
  std::shared_ptr<K5SimRecorder> recorder_;
  const bool modem_;
  const K5SimModemOptions options_;
  std::atomic<bool> carrier_{false};
  std::atomic<bool> dataMode_{false};
  mutable std::mutex mutex_;  // the command line and the commands
  std::string line_;
  std::vector<std::string> commands_;
};

class K5Sim {
 public:
  K5Sim();
  ~K5Sim();
  K5Sim(const K5Sim&) = delete;
  K5Sim& operator=(const K5Sim&) = delete;

  K5SimRecorder& Recorder() { return *recorder_; }

  // Serves on a pseudo-terminal; with modem, AT commands first, frames after CONNECT.
  bool StartSerial(bool modem = false, K5SimModemOptions options = {});
  std::string DevicePath() const { return path_; }
  // The line settings the server's port gave the pseudo-terminal, read through the simulated
  // recorder's own descriptor (the server's port is opened exclusively). False when not serving.
  bool LineSettings(termios& t) const;
  // The serial line without a pseudo-terminal, for a loop link in the test's own process.
  std::shared_ptr<K5SimLine> StartLine(bool modem = false, K5SimModemOptions options = {});
  // The carrier-detect line of the simulated modem.
  bool Carrier() const;
  void HangUp();
  std::vector<std::string> ModemCommands() const;

  // Serves on 127.0.0.1 (port 0: any free one).
  bool StartTcp(std::uint16_t port = 0);
  std::uint16_t TcpPort() const { return tcpPort_; }
  // Bytes the Lumo service side holds for DATAGET.
  void AddLumoData(const std::vector<std::uint8_t>& bytes);
  std::vector<std::string> LumoLines() const;
  // The lines of the IP module's settings page (after the HTTP header).
  void SetModulePage(const std::vector<std::string>& lines);

  // While registered, opening the USB driver reaches this recorder. chunk: data bytes per read
  // answer (1-52). failing: every request is refused.
  void RegisterUsb(std::size_t chunk = 52);
  void UnregisterUsb();
  void SetUsbFailing(bool failing);
  int UsbRequests(std::uint8_t type) const;

  void Stop();

  struct UsbState;

 private:
  void SerialLoop();
  void TcpLoop();
  void ServeTcp(int fd);
  void Send(int fd, const std::vector<std::uint8_t>& bytes);

  std::shared_ptr<K5SimRecorder> recorder_;
  std::atomic<bool> stop_{false};

  int master_ = -1;
  int slaveHold_ = -1;
  std::string path_;
  std::shared_ptr<K5SimLine> line_;
  std::thread serialThread_;

  int listener_ = -1;
  std::uint16_t tcpPort_ = 0;
  std::thread tcpThread_;

  mutable std::mutex mutex_;  // Lumo data and lines, the module page
  std::deque<std::uint8_t> lumoData_;
  std::vector<std::string> lumoLines_;
  std::vector<std::string> modulePage_;

  std::shared_ptr<UsbState> usb_;
  bool usbRegistered_ = false;
};

}  // namespace orv::peers
