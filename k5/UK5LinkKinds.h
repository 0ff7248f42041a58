#pragma once
// The link of a K5 instance, as its LinkKind makes it: which of the instance's devices carries
// the frames (UK5Ports), how it opens (the cable's and the modem's line settings, the modem's
// dialling, the network module's address), how long the recorder is given to answer, and the few
// habits in which the kinds differ. MakeK5Link is the one place that looks at LinkKind; the
// exchanges of UK5Command, UK5Boot and UK5Data work on whatever link it made, so a new transport
// is one more class here and one more line in the factory.
//
// Everything here runs under K5AccessLock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "k5/UK5Link.h"
#include "platform/ByteLink.h"

namespace orv {

// The answer times of the kinds.
inline constexpr std::uint32_t K5TcpAnswerTimeOut = 5000;  // every reply on the network kind
inline constexpr std::uint32_t kK5SerialAnswerTimeoutMs = 500;
inline constexpr std::uint32_t kK5UsbAnswerTimeoutMs = 500;
inline constexpr std::uint32_t kK5ModemAnswerTimeoutMs = 5000;
inline constexpr std::uint32_t kK5MemSerialWaitMs = 500;
inline constexpr std::uint32_t kK5MemUsbWaitMs = 2000;
inline constexpr std::uint32_t kK5MemModemWaitMs = 5000;
inline constexpr std::uint32_t kK5BootPageWaitMs = 1000;
inline constexpr std::uint32_t kK5DumpQuietMs = 500;
inline constexpr std::uint32_t kK5DumpModemQuietMs = 5000;
inline constexpr std::uint32_t kK5DumpReadMs = 10;
inline constexpr std::size_t kK5DumpChunk = 4096;
inline constexpr std::size_t kK5DumpTcpChunk = 8;

// What the link is made ready for: an ordinary exchange dials with the abort flag and leaves
// -30 when the dial fails; maintenance dials plainly and needs the network connection.
enum class TK5LinkUse : std::uint8_t { Exchange, Maintenance };
enum class TK5Ready : std::uint8_t { Ok, OpenFailed, DialFailed };

// The waits of a kind, in milliseconds.
struct TK5LinkTimes {
  std::uint32_t ReplyMs = 0;           // a command frame's reply
  std::uint32_t MemReplyMs = 0;        // a memory frame's reply, a written block's acknowledgement
  std::uint32_t PageReplyMs = 0;       // the boot loader's answer to a page
  std::uint32_t DumpQuietMs = 0;       // a flash dump ends when nothing came this long after the
  std::uint32_t DumpChunkQuietMs = 0;  // request, or after the last chunk
  std::size_t DumpChunk = 0;           // bytes taken at a time during a dump
  std::uint32_t DumpReadMs = 0;        // how long one of those reads waits
};

class TK5Link : public TByteLink {
 public:
  TK5Link(std::uint8_t inst, const TK5LinkTimes& times) : inst_(inst), times_(times) {}

  // ---- The byte link: the kind's device; a kind without one is never open.
  bool Open() override { return false; }
  void Close() override {}
  bool IsOpen() const override;
  long Write(const std::uint8_t* data, std::size_t len) override;
  long Waiting() override;
  long Read(std::uint8_t* data, std::size_t len) override;
  int WaitReadable(std::uint32_t ms) override;
  void Purge() override;
  int ModemLines(std::uint32_t& lines) override;

  // ---- What the exchanges ask of a kind
  // Opens the link when it is closed; a modem dials when its carrier is off.
  [[nodiscard]] virtual TK5Ready Prepare(TK5LinkUse use);
  // K5Connect: the link made ready for use, or the IP-module search on the network kind.
  [[nodiscard]] virtual bool Connect(bool search, Z5ErModuleInfo* info);
  // A reply of expected bytes within timeoutMs, at most cap: the bytes that came.
  virtual std::size_t ReadReply(std::uint8_t* buf, std::size_t cap, std::size_t expected,
                                std::uint32_t timeoutMs);
  // A boot loader text line, its CR included.
  [[nodiscard]] virtual bool WriteLine(const std::string& wire);
  // What the recorder's data stream holds now; buf[0..high].
  virtual std::size_t ReadStream(std::uint8_t* buf, std::size_t high);
  // After a failed exchange: a device link closes when the caller asked for it, a network
  // connection always, so that the next exchange connects afresh.
  void CloseAfterFailure(bool closeAfter);

  const TK5LinkTimes& Times() const { return times_; }
  std::uint8_t Instance() const { return inst_; }
  // The file and Lumo kind: its records come from a source, so exchanges with the recorder
  // succeed at once without a frame.
  virtual bool Source() const { return false; }
  // A byte stream over the network: reads take exactly the bytes asked for, a frame may be sent
  // without awaiting its reply, and every failure drops the connection.
  virtual bool Stream() const { return false; }
  // A dialled line: too slow for a firmware update; its device id is checked.
  virtual bool Dials() const { return false; }

 protected:
  // The device of the kind when it is open; nullptr otherwise.
  virtual TByteLink* Device() const { return nullptr; }

 private:
  std::uint8_t inst_;
  TK5LinkTimes times_;
};

// The link of LinkKind for the instance. Kinds without a device (file or Lumo, memory card,
// unknown values) get a link that never opens.
std::unique_ptr<TK5Link> MakeK5Link(std::uint8_t inst, std::uint8_t linkKind);

// The instance's link, made again when its LinkKind changed; nullptr outside 0-8.
TK5Link* K5InstanceLink(std::uint8_t inst);

// The link as a whole: usable after this (see TK5Link::Connect).
[[nodiscard]] bool K5Connect(std::uint8_t inst, bool search, Z5ErModuleInfo* info);

}  // namespace orv
