#pragma once
// The devices a K5 instance may hold open, each a byte link kept in the instance's run-time
// record: the COM port (the cable, the PC modem or the SMDR terminal, opened with the settings of
// whoever opened it last), the maker's USB driver "\\.\Quelda_1" and the TCP client. The link
// functions of UK5Link open, use and close them; the instance's link (UK5LinkKinds) is the one
// its LinkKind uses. Nothing here speaks the recorder's protocol.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ByteLink.h"
#include "platform/TThread.h"
#include "platform/DeviceIo.h"
#include "platform/SerialLink.h"

namespace orv {

struct TRejInst;
class TTCPConnect;

inline constexpr char kK5UsbDeviceName[] = "\\\\.\\Quelda_1";
inline constexpr std::uint32_t kK5UsbControlCode = 0x808;

// USB driver requests (byte 0 of the 5-byte input buffer).
inline constexpr std::uint8_t kK5UsbFirstChunk = 3;
inline constexpr std::uint8_t kK5UsbLastChunk = 4;
inline constexpr std::uint8_t kK5UsbNextChunk = 5;
inline constexpr std::uint8_t kK5UsbRead = 6;
inline constexpr std::uint8_t kK5UsbClear = 7;
inline constexpr std::uint8_t kK5UsbFirstTextChunk = 8;
inline constexpr std::size_t kK5UsbRequestSize = 5;
inline constexpr std::size_t kK5UsbChunkData = 3;
inline constexpr std::size_t kK5UsbReadAnswerSize = 128;
inline constexpr std::uint8_t kK5UsbMaxAnswerData = 52;

// The K5 USB driver as a byte link. A write goes out in requests of up to three bytes (the first
// of type 3, or 8 for a boot loader text line, the following of type 5, the last of type 4); the
// count is the bytes of the requests the driver accepted. The driver hands over data only when
// asked, so Waiting sends one read request when nothing is held from an earlier one; an answer
// counts only when the call returned more than one byte and its count byte lies in 1..52.
class TK5UsbDriver final : public TByteLink {
 public:
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return dev_ != nullptr; }
  long Write(const std::uint8_t* data, std::size_t len) override { return Send(data, len, false); }
  // The same with the first request marked as the start of a text line.
  long WriteTextLine(const std::uint8_t* data, std::size_t len) { return Send(data, len, true); }
  long Waiting() override;
  long Read(std::uint8_t* data, std::size_t len) override;
  // Bytes held: 1. Otherwise a pause of at most 1 ms before the next read request (asking again
  // at once would only spin).
  int WaitReadable(std::uint32_t ms) override;
  // The clear request; what was held is dropped.
  void Purge() override { (void)Clear(); }
  // The clear request (type 7); true when the driver accepted it.
  [[nodiscard]] bool Clear();

 private:
  long Send(const std::uint8_t* data, std::size_t len, bool textLine);
  bool Request(const std::uint8_t (&req)[kK5UsbRequestSize], std::uint8_t* out,
               std::size_t outLen, std::size_t& returned);
  void Ask();

  std::unique_ptr<IDevice> dev_;
  std::vector<std::uint8_t> held_;
  std::size_t heldPos_ = 0;
};

// A COM port of the instance with the settings: a serial link on the device that the port map
// gives for the number, unless a test put its own maker in place.
std::unique_ptr<TByteLink> MakeK5ComPort(std::uint8_t inst, const TSerialLinkOptions& options);
// Replaces the maker of COM ports (tests: a loop link to the simulated recorder); an empty
// function puts the serial link back.
void SetK5ComPortHook(
    std::function<std::unique_ptr<TByteLink>(std::uint8_t inst, const TSerialLinkOptions&)> hook);

// The instance's TCP client, made on first use and kept for the life of the record.
TTCPConnect& K5TcpClient(TRejInst& r);

// The instance's devices while they are open; nullptr when closed or the instance is out of
// range.
TByteLink* K5ComPort(std::uint8_t inst);
TK5UsbDriver* K5UsbPort(std::uint8_t inst);
TTCPConnect* K5TcpPort(std::uint8_t inst);

// Gathers bytes from the link into buf until expected have come (at most cap) or timeoutMs have
// passed on the process clock; reads at least once, and stops early when the link fails.
std::size_t K5Gather(TByteLink& link, std::uint8_t* buf, std::size_t cap, std::size_t expected,
                     std::uint32_t timeoutMs);

// The waits for a recorder's answer on the calling thread end early once this thread is told to
// terminate: the collector names itself, so a stop never waits out the answer times of a recorder
// that does not answer. nullptr (the default of every thread): waits run their full time.
void SetK5WaitAbortThread(const TThread* thread);

}  // namespace orv
