#include "platform/SerialLink.h"

#include <poll.h>

#include <cerrno>
#include <utility>

namespace orv {

bool TSerialLink::Open() {
  if (port_.IsOpen()) return true;
  if (port_.Open(o_.path, o_.settings) != 0) return false;
  // A pseudo-terminal has no lines to set; the port is usable all the same.
  (void)port_.SetModemLines(o_.dtr, o_.rts);
  return true;
}

void TSerialLink::Close() {
  known_ = 0;
  if (!port_.IsOpen()) return;
  if (o_.purgeOnClose) (void)port_.Flush();
  port_.Close();
}

long TSerialLink::Write(const std::uint8_t* data, std::size_t len) {
  if (!port_.IsOpen()) return -ENOTCONN;
  if (len == 0) return 0;
  const std::uint64_t ms = o_.writeBaseMs + std::uint64_t{o_.writePerByteMs} * len;
  return port_.Write(data, len, static_cast<std::uint32_t>(ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : ms));
}

long TSerialLink::Waiting() {
  if (!port_.IsOpen()) return -ENOTCONN;
  // The wait that just ended counted the bytes already: they are still there (perhaps more).
  if (const long known = std::exchange(known_, 0); known > 0) return known;
  return Ask();
}

long TSerialLink::Ask() {
  const long n = port_.BytesWaiting();
  if (n != 0) return n;
  // Nothing waits: tell a quiet line from one whose other end is gone.
  pollfd p{port_.Fd(), POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
    return -EPIPE;
  return 0;
}

long TSerialLink::Read(std::uint8_t* data, std::size_t len) {
  if (!port_.IsOpen()) return -ENOTCONN;
  known_ = 0;
  return port_.Read(data, len, 0);
}

int TSerialLink::WaitReadable(std::uint32_t ms) {
  if (!port_.IsOpen()) return -ENOTCONN;
  known_ = 0;
  const int r = LinkWait(port_.Fd(), ms);
  if (r <= 0) return r;
  const long n = Ask();
  if (n > 0) known_ = n;
  if (n != 0) return n > 0 ? 1 : static_cast<int>(n);
  // Readable with nothing to read: waiting on it again at once would only spin.
  (void)LinkWait(-1, 1);
  return 0;
}

int TSerialLink::ModemLines(std::uint32_t& lines) {
  lines = 0;
  if (!port_.IsOpen()) return -ENOTCONN;
  return port_.ModemLines(lines);
}

}  // namespace orv
