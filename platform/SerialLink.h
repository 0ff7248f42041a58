#pragma once
// A serial port as a byte link: a tty opened by its path with fixed line settings, the DTR and
// RTS lines set once it is open (a pseudo-terminal has none, which is no failure), and writes
// that may take a base time plus a time per byte. The K6 unit's USB serial port and the K5
// recorder's cable, modem and terminal ports are all of this kind.
#include <cstdint>
#include <string>

#include "platform/ByteLink.h"
#include "platform/SerialPort.h"

namespace orv {

struct TSerialLinkOptions {
  std::string path;
  SerialSettings settings;
  bool dtr = false;
  bool rts = false;
  // A write may take writeBaseMs plus writePerByteMs for each byte.
  std::uint32_t writeBaseMs = 1000;
  std::uint32_t writePerByteMs = 10;
  // Throw away what waits in both directions before closing (and so never send it).
  bool purgeOnClose = false;
};

class TSerialLink final : public TByteLink {
 public:
  explicit TSerialLink(TSerialLinkOptions options) : o_(std::move(options)) {}
  ~TSerialLink() override { Close(); }

  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return port_.IsOpen(); }
  long Write(const std::uint8_t* data, std::size_t len) override;
  // A quiet line gives 0; a line whose other end is gone a negative error (-EPIPE, -EIO). Right
  // after a WaitReadable that found bytes, the count it found, without asking the port again.
  long Waiting() override;
  long Read(std::uint8_t* data, std::size_t len) override;
  int WaitReadable(std::uint32_t ms) override;
  int ModemLines(std::uint32_t& lines) override;

  const TSerialLinkOptions& Options() const { return o_; }

 private:
  // The port's count of waiting bytes, and whether its other end is gone.
  long Ask();

  TSerialLinkOptions o_;
  SerialPort port_;
  // What the last WaitReadable counted, until the next Waiting, Read or wait (the link's own
  // thread is the only one that waits and reads).
  long known_ = 0;
};

}  // namespace orv
