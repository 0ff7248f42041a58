#pragma once
// The P7 line-control driver "\\.\Quelda_2" as a byte link. The driver collects the frames of up
// to 16 modules and hands them over only when asked: one read request (6, 0, 0, 0, 0) gives a
// 9-octet reply whose first octet counts the data octets (1-8) that follow, oldest first. The
// link sends a read request whenever it holds nothing; it takes no writes.
//
// Read results beside the byte-link ones: -EIO when the driver refuses the request, 0 when the
// reply had one octet or none (nothing waits), and -EBADMSG when a longer reply had a count octet
// outside 1-8 (the reply is dropped; the next request may bring data).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/ByteOrder.h"
#include "platform/ByteLink.h"
#include "platform/DeviceIo.h"

namespace orv {

inline constexpr char kP7DeviceName[] = "\\\\.\\Quelda_2";
inline constexpr std::uint8_t kP7ReadRequest = 6;
inline constexpr std::size_t kP7RequestSize = 5;
inline constexpr std::size_t kP7ReplySize = 9;
inline constexpr std::size_t kP7MaxReplyData = 8;

enum class P7ReplyKind {
  Data,      // data octets follow
  Nothing,   // one octet or none came back
  BadCount,  // the count octet is outside 1-8
};

struct P7Reply {
  P7ReplyKind kind = P7ReplyKind::Nothing;
  // The data octets that arrived: a reply shorter than its count octet gives only those.
  ByteSpan data;
};

// Splits the octets a read request returned.
P7Reply ParseP7Reply(ByteSpan reply);

class TP7Driver final : public TByteLink {
 public:
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return dev_ != nullptr; }
  // The driver takes no data: -EOPNOTSUPP (-ENOTCONN when closed).
  long Write(const std::uint8_t* data, std::size_t len) override;
  long Waiting() override;
  long Read(std::uint8_t* data, std::size_t len) override;
  // 1 when octets are held after asking once; otherwise a pause of up to ms through LinkWait.
  int WaitReadable(std::uint32_t ms) override;
  void Purge() override { heldPos_ = heldLen_ = 0; }

 private:
  // One read request; a result as Read gives (the count held on success).
  long Ask();

  std::unique_ptr<IDevice> dev_;
  std::uint8_t held_[kP7MaxReplyData] = {};
  std::size_t heldPos_ = 0;
  std::size_t heldLen_ = 0;
};

}  // namespace orv
