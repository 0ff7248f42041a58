/*
 * Turns each driver call into one request and one answer over a local stream socket. Call does the
 * exchange for all of them: it packs the head and body, sends them, reads the answer's head and
 * then its body, and closes the socket when any step fails. After that the calls that need the
 * socket fail until Bind connects again. DeviceCount must run before Description and Serial, which
 * only look into the list it stored.
 */
#include "platform/SimDriver.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace orv {
namespace {

// These numbers go over the wire, so both ends must agree on them.
enum : std::uint8_t { kSimList = 1, kSimOpen = 2, kSimClose = 3, kSimWrite = 4, kSimStatus = 5, kSimRead = 6, kSimSetting = 7 };
constexpr std::uint32_t kTimeoutMs = 5000;
// Checked before the answer's buffer is allocated, so a length from the other end cannot ask for
// more than 1 MiB.
constexpr std::uint32_t kReplyMax = 1u << 20;

// The heads as they go over the socket; the host's numbers are the exchange's little-endian ones.
static_assert(std::endian::native == std::endian::little);
#pragma pack(push, 1)
// Packed because the struct is copied to the wire byte for byte; with normal alignment handle
// would move from offset 1 to 4 and the head would grow to 12 bytes.
struct TSimRequestHead {
  std::uint8_t op;
  std::int32_t handle;
  std::uint32_t length;
};
struct TSimReplyHead {
  std::int32_t status;
  std::uint32_t length;
};
#pragma pack(pop)
static_assert(sizeof(TSimRequestHead) == 9 && offsetof(TSimRequestHead, handle) == 1 &&
              offsetof(TSimRequestHead, length) == 5);
static_assert(sizeof(TSimReplyHead) == 8 && offsetof(TSimReplyHead, length) == 4);

// The value as four bytes, lowest first: 256 becomes 00 01 00 00.
std::vector<std::uint8_t> Le32Body(std::uint32_t v) {
  std::vector<std::uint8_t> body(sizeof v);
  std::memcpy(body.data(), &v, sizeof v);
  return body;
}

}  // namespace

// Binding twice keeps the existing connection. Any reason for a failed connect is reported as
// Missing.
TBindResult TSimDriver::Bind() {
  std::lock_guard l(lock_);
  if (socket_.Valid()) return TBindResult::Bound;
  return socket_.ConnectLocal(path_) == 0 ? TBindResult::Bound : TBindResult::Missing;
}

void TSimDriver::Unbind() {
  std::lock_guard l(lock_);
  socket_.Close();
}

bool TSimDriver::Bound() const {
  std::lock_guard l(lock_);
  return socket_.Valid();
}

// The lock is held from request to answer, so calls from several threads cannot mix their bytes or
// take each other's answers. True means only that an answer came; its status may still be
// negative, and the connection is kept then.
bool TSimDriver::Call(std::uint8_t op, std::int32_t handle, const std::vector<std::uint8_t>& body,
                      std::int32_t& status, std::vector<std::uint8_t>* out) {
  std::lock_guard l(lock_);
  if (!socket_.Valid()) return false;
  const TSimRequestHead request{op, handle, static_cast<std::uint32_t>(body.size())};
  std::vector<std::uint8_t> wire(sizeof request);
  std::memcpy(wire.data(), &request, sizeof request);
  wire.insert(wire.end(), body.begin(), body.end());
  TSimReplyHead reply{};
  bool ok = socket_.SendAll(wire.data(), wire.size(), kTimeoutMs) &&
            socket_.RecvExact(&reply, sizeof reply, kTimeoutMs) == sizeof reply;
  const std::uint32_t length = ok ? reply.length : 0;
  ok = ok && length <= kReplyMax;
  std::vector<std::uint8_t> answer(ok ? length : 0);
  // An answer without a body asks for 0 bytes, which succeeds at once without waiting.
  ok = ok && socket_.RecvExact(answer.data(), answer.size(), kTimeoutMs) == answer.size();
  if (!ok) {
    // After a failed exchange the place in the stream is unknown: a late answer would be taken for
    // the answer to the next request. Only a new connection gets both ends in step.
    socket_.Close();
    return false;
  }
  status = reply.status;
  if (out) *out = std::move(answer);
  return true;
}

// Only the handle is sent, with an empty body; the values given to the setters are not passed on.
bool TSimDriver::Setting(std::int32_t handle) {
  std::int32_t status = -1;
  return Call(kSimSetting, handle, {}, status, nullptr) && status == 0;
}

// The status is the number of devices, and the body holds a description and a serial for each,
// both ended by a zero byte. A body that ends before a text's zero byte fails the call and leaves
// count untouched.
bool TSimDriver::DeviceCount(std::uint32_t& count) {
  std::int32_t status = -1;
  std::vector<std::uint8_t> out;
  if (!Call(kSimList, kNoHandle, {}, status, &out) || status < 0) return false;
  devices_.clear();
  std::size_t at = 0;
  for (std::int32_t i = 0; i < status; ++i) {
    std::string text[2];
    for (auto& t : text) {
      while (at < out.size() && out[at] != 0) t.push_back(static_cast<char>(out[at++]));
      if (at >= out.size()) return false;
      ++at;
    }
    devices_.emplace_back(text[0], text[1]);
  }
  count = static_cast<std::uint32_t>(devices_.size());
  return true;
}

bool TSimDriver::Description(std::uint32_t index, std::string& text) {
  if (index >= devices_.size()) return false;
  text = devices_[index].first;
  return true;
}

bool TSimDriver::Serial(std::uint32_t index, std::string& text) {
  if (index >= devices_.size()) return false;
  text = devices_[index].second;
  return true;
}

// A status of 0 or more is the handle itself; a refusal and a lost connection both come back as
// kNoHandle.
std::int32_t TSimDriver::Open(const std::string& serial) {
  std::int32_t status = -1;
  if (!Call(kSimOpen, kNoHandle, std::vector<std::uint8_t>(serial.begin(), serial.end()), status, nullptr)) return kNoHandle;
  return status >= 0 ? status : kNoHandle;
}

void TSimDriver::Close(std::int32_t handle) {
  std::int32_t status = 0;
  (void)Call(kSimClose, handle, {}, status, nullptr);
}

bool TSimDriver::Write(std::int32_t handle, const std::uint8_t* data, std::uint32_t len, std::uint32_t& written) {
  std::int32_t status = -1;
  written = 0;
  if (!Call(kSimWrite, handle, std::vector<std::uint8_t>(data, data + len), status, nullptr) || status < 0) return false;
  // The status is the number of bytes taken, so it is the caller's part to compare written with
  // len.
  written = static_cast<std::uint32_t>(status);
  return true;
}

bool TSimDriver::Status(std::int32_t handle, std::uint32_t& waiting) {
  std::int32_t status = -1;
  if (!Call(kSimStatus, handle, {}, status, nullptr) || status < 0) return false;
  waiting = static_cast<std::uint32_t>(status);
  return true;
}

bool TSimDriver::Read(std::int32_t handle, std::uint8_t* data, std::uint32_t len, std::uint32_t& got) {
  std::int32_t status = -1;
  std::vector<std::uint8_t> out;
  got = 0;
  // The body's size is checked against len before the copy, as data has room for no more. An empty
  // body is a success with got at 0.
  if (!Call(kSimRead, handle, Le32Body(len), status, &out) || status < 0 || out.size() > len) return false;
  std::memcpy(data, out.data(), out.size());
  got = static_cast<std::uint32_t>(out.size());
  return true;
}

}  // namespace orv
