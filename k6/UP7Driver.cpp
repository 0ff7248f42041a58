#include "k6/UP7Driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv {

P7Reply ParseP7Reply(ByteSpan reply) {
  if (reply.size() <= 1) return {};
  const std::size_t count = reply[0];
  if (count < 1 || count > kP7MaxReplyData) return {P7ReplyKind::BadCount, {}};
  return {P7ReplyKind::Data, reply.subspan(1, std::min(count, reply.size() - 1))};
}

bool TP7Driver::Open() {
  if (dev_) return true;
  dev_ = OpenDevice(kP7DeviceName);
  Purge();
  return dev_ != nullptr;
}

void TP7Driver::Close() {
  dev_.reset();
  Purge();
}

long TP7Driver::Write(const std::uint8_t*, std::size_t) { return dev_ ? -EOPNOTSUPP : -ENOTCONN; }

long TP7Driver::Ask() {
  const std::uint8_t request[kP7RequestSize] = {kP7ReadRequest, 0, 0, 0, 0};
  std::uint8_t reply[kP7ReplySize] = {};
  std::size_t returned = 0;
  if (!dev_->Control(kDeviceControlCode, request, sizeof request, reply, sizeof reply, returned))
    return -EIO;
  const P7Reply r = ParseP7Reply(ByteSpan(reply, std::min(returned, sizeof reply)));
  if (r.kind == P7ReplyKind::Nothing) return 0;
  if (r.kind == P7ReplyKind::BadCount) return -EBADMSG;
  std::memcpy(held_, r.data.data(), r.data.size());
  heldPos_ = 0;
  heldLen_ = r.data.size();
  return static_cast<long>(heldLen_);
}

long TP7Driver::Waiting() {
  if (!dev_) return -ENOTCONN;
  if (heldPos_ == heldLen_) {
    const long r = Ask();
    if (r < 0 && r != -EBADMSG) return r;
  }
  return static_cast<long>(heldLen_ - heldPos_);
}

long TP7Driver::Read(std::uint8_t* data, std::size_t len) {
  if (!dev_) return -ENOTCONN;
  if (heldPos_ == heldLen_) {
    const long r = Ask();
    if (r <= 0) return r;
  }
  const std::size_t n = std::min(len, heldLen_ - heldPos_);
  if (n != 0) std::memcpy(data, held_ + heldPos_, n);
  heldPos_ += n;
  return static_cast<long>(n);
}

int TP7Driver::WaitReadable(std::uint32_t ms) {
  const long n = Waiting();
  if (n < 0) return static_cast<int>(n);
  if (n > 0) return 1;
  (void)LinkWait(-1, ms);
  return 0;
}

}  // namespace orv
