#include "platform/SimDriver.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace orv {
namespace {

enum : std::uint8_t { kList = 1, kOpen = 2, kClose = 3, kWrite = 4, kStatus = 5, kRead = 6, kSetting = 7 };
constexpr int kTimeoutS = 5;
constexpr std::uint32_t kReplyMax = 1u << 20;

void PutLe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
std::uint32_t GetLe32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
bool ReadAll(int fd, std::uint8_t* p, std::size_t n) {
  while (n) {
    const ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n) {
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

TBindResult TSimDriver::Bind() {
  std::lock_guard l(lock_);
  if (fd_ >= 0) return TBindResult::Bound;
  sockaddr_un a{};
  if (path_.empty() || path_.size() >= sizeof a.sun_path) return TBindResult::Missing;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return TBindResult::Missing;
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, path_.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return TBindResult::Missing;
  }
  timeval tv{kTimeoutS, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  fd_ = fd;
  return TBindResult::Bound;
}

void TSimDriver::Unbind() {
  std::lock_guard l(lock_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TSimDriver::Bound() const {
  std::lock_guard l(lock_);
  return fd_ >= 0;
}

bool TSimDriver::Call(std::uint8_t op, std::int32_t handle, const std::vector<std::uint8_t>& body,
                      std::int32_t& status, std::vector<std::uint8_t>* out) {
  std::lock_guard l(lock_);
  if (fd_ < 0) return false;
  std::vector<std::uint8_t> req{op};
  PutLe32(req, static_cast<std::uint32_t>(handle));
  PutLe32(req, static_cast<std::uint32_t>(body.size()));
  req.insert(req.end(), body.begin(), body.end());
  std::uint8_t head[8];
  bool ok = WriteAll(fd_, req.data(), req.size()) && ReadAll(fd_, head, sizeof head);
  const std::uint32_t len = ok ? GetLe32(head + 4) : 0;
  ok = ok && len <= kReplyMax;
  std::vector<std::uint8_t> reply(ok ? len : 0);
  ok = ok && (len == 0 || ReadAll(fd_, reply.data(), len));
  if (!ok) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  status = static_cast<std::int32_t>(GetLe32(head));
  if (out) *out = std::move(reply);
  return true;
}

bool TSimDriver::Setting(std::int32_t handle) {
  std::int32_t status = -1;
  return Call(kSetting, handle, {}, status, nullptr) && status == 0;
}

bool TSimDriver::DeviceCount(std::uint32_t& count) {
  std::int32_t status = -1;
  std::vector<std::uint8_t> out;
  if (!Call(kList, kNoHandle, {}, status, &out) || status < 0) return false;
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

std::int32_t TSimDriver::Open(const std::string& serial) {
  std::int32_t status = -1;
  if (!Call(kOpen, kNoHandle, std::vector<std::uint8_t>(serial.begin(), serial.end()), status, nullptr)) return kNoHandle;
  return status >= 0 ? status : kNoHandle;
}

void TSimDriver::Close(std::int32_t handle) {
  std::int32_t status = 0;
  (void)Call(kClose, handle, {}, status, nullptr);
}

bool TSimDriver::Write(std::int32_t handle, const std::uint8_t* data, std::uint32_t len, std::uint32_t& written) {
  std::int32_t status = -1;
  written = 0;
  if (!Call(kWrite, handle, std::vector<std::uint8_t>(data, data + len), status, nullptr) || status < 0) return false;
  written = static_cast<std::uint32_t>(status);
  return true;
}

bool TSimDriver::Status(std::int32_t handle, std::uint32_t& waiting) {
  std::int32_t status = -1;
  if (!Call(kStatus, handle, {}, status, nullptr) || status < 0) return false;
  waiting = static_cast<std::uint32_t>(status);
  return true;
}

bool TSimDriver::Read(std::int32_t handle, std::uint8_t* data, std::uint32_t len, std::uint32_t& got) {
  std::int32_t status = -1;
  std::vector<std::uint8_t> body, out;
  PutLe32(body, len);
  got = 0;
  if (!Call(kRead, handle, body, status, &out) || status < 0 || out.size() > len) return false;
  std::memcpy(data, out.data(), out.size());
  got = static_cast<std::uint32_t>(out.size());
  return true;
}

}  // namespace orv
