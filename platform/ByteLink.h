#pragma once
// The byte link under every device link: a serial port, a USB device, a TCP connection, or a loop
// link in a test. The protocol above a link only moves bytes and waits for them, so it works the
// same over each transport; the transports differ in how they open and in nothing else.
//
// Results: Write, Waiting and Read give a byte count or a negative errno (-ENOTCONN on a link that
// is not open, -EPIPE once the other side is gone). WaitReadable gives 1 when bytes wait, 0 when
// none came within the time, or a negative errno. No call blocks longer than the time it is given
// (a write waits at most the link's own write time-out).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv {

class TByteLink {
 public:
  virtual ~TByteLink() = default;
  // Opens the link; true when it is open afterwards. An open link is left as it is.
  [[nodiscard]] virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes every byte within the link's write time-out: the count written (fewer on time-out).
  [[nodiscard]] virtual long Write(const std::uint8_t* data, std::size_t len) = 0;
  // Bytes waiting to be read.
  [[nodiscard]] virtual long Waiting() = 0;
  // Reads what waits, up to len, without waiting.
  [[nodiscard]] virtual long Read(std::uint8_t* data, std::size_t len) = 0;
  // The one wait of a link: until bytes wait to be read or ms pass. Every transport waits through
  // LinkWait, so a test's manual clock moves instead of the thread sleeping.
  [[nodiscard]] virtual int WaitReadable(std::uint32_t ms) = 0;
  // Throws away what waits to be read. By default it reads it; a device that also holds half a
  // request (the K5 USB driver) drops that too.
  virtual void Purge();
  // The modem status lines as kSerialLine* bits (platform/SerialPort.h); -ENOTTY where the link
  // has none.
  [[nodiscard]] virtual int ModemLines(std::uint32_t& lines);
};

// Ends a link thread's wait from other threads: a command queued for the link goes out at once
// although its thread sleeps until the link's next due time. Signal is safe from any thread and
// never blocks; signals that come while nobody waits end the next wait at once.
class TLinkWake {
 public:
  TLinkWake();
  ~TLinkWake();
  TLinkWake(const TLinkWake&) = delete;
  TLinkWake& operator=(const TLinkWake&) = delete;
  void Signal();
  // Takes the signals that came; true when there were any.
  bool Take();
  // The descriptor that is readable while a signal waits (-1 when none could be had: then
  // nothing ends a wait early, and waits only end by their time).
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Waits until fd is readable or ms pass (fd < 0: only the time); 1 readable, 0 not. The links
// wait through it, and so do the pauses of the protocols over them, so a test replaces this one
// wait by steps of its manual clock. On a thread that named its wake (SetThreadLinkWake) a
// signal also ends the wait (0 unless fd is readable too).
int LinkWait(int fd, std::uint32_t ms);
// The wake whose signal ends every LinkWait of the calling thread; nullptr: none.
void SetThreadLinkWake(TLinkWake* wake);
// Replaces the wait; an empty function puts the real one back.
void SetLinkWaitHook(std::function<int(int fd, std::uint32_t ms)> hook);

}  // namespace orv
