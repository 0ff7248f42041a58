#include "tests/peers/K6UsbSim.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::peers {
namespace {

constexpr std::uint8_t kStart = 0xD5;
constexpr int kModuleStream = 4;

// The server's frames that carry a count byte and data: playback audio, line command, DTMF, PRI
// programming, glyph (its position byte besides the eight rows), display line, description.
int DataBytes(std::uint8_t command, std::uint8_t count) {
  switch (command) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x3A:
    case 0x71:
    case 0x7A: return count;
    case 0x70: return count + 1;
    default: return -1;
  }
}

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

K6UsbSimModule::K6UsbSimModule(K6UsbSimOptions options) : opt_(std::move(options)) {}

void K6UsbSimModule::Queue(int stream, const std::vector<std::uint8_t>& frame) {
  if (opt_.kind == 'O') {
    // stream: card 0-3 or 4 (the module); the channel byte of a card frame says its pair.
    if (stream == kModuleStream) {
      for (const std::uint8_t b : frame) pairs_[16].push_back({0xFF, b});
      return;
    }
    const std::uint8_t ch = frame.size() > 1 ? frame[1] : 0;  // within the card, 0-7
    const bool ports = opt_.cardPorts & (1u << stream);
    const int pair = ports ? (ch % 8) / 2 : 0;
    const auto address = static_cast<std::uint8_t>(stream * 8 + pair * 2);
    std::vector<std::uint8_t> f = frame;
    if (ports && f.size() > 1) f[1] = ch % 2;  // the sub-stream's own channel numbers
    for (const std::uint8_t b : f) pairs_[stream * 4 + pair].push_back({address, b});
    return;
  }
  for (const std::uint8_t b : frame) streams_[stream].push_back(b);
}

void K6UsbSimModule::Multiplex() {
  if (opt_.kind == 'O') {
    // Round robin over the sub-streams, one pair at a time.
    bool any = true;
    while (any) {
      any = false;
      for (auto& q : pairs_) {
        if (q.empty()) continue;
        out_.push_back(q.front().first);
        out_.push_back(q.front().second);
        q.pop_front();
        any = true;
      }
    }
    return;
  }
  bool any = true;
  while (any) {
    any = false;
    if (opt_.kind == 'P') {
      auto& q = streams_[0];
      if (!q.empty()) {
        const std::size_t n = std::min<std::size_t>(4, q.size());
        out_.push_back(static_cast<std::uint8_t>(0xA0 | ((1u << n) - 1)));
        for (std::size_t i = 0; i < n; ++i) {
          out_.push_back(q.front());
          q.pop_front();
        }
        any = true;
      }
    } else {
      std::uint8_t flags = 0;
      for (int k = 0; k < 4; ++k)
        if (!streams_[k].empty()) flags |= static_cast<std::uint8_t>(0x08 >> k);
      if (flags) {
        out_.push_back(static_cast<std::uint8_t>(0xA0 | flags));
        for (int k = 0; k < 4; ++k)
          if (flags & (0x08 >> k)) {
            out_.push_back(streams_[k].front());
            streams_[k].pop_front();
          }
        any = true;
      }
    }
    if (!streams_[kModuleStream].empty()) {
      out_.push_back(0xB0);
      out_.push_back(streams_[kModuleStream].front());
      streams_[kModuleStream].pop_front();
      any = true;
    }
  }
}

void K6UsbSimModule::SendChannelFrame(std::uint8_t ch, std::uint8_t command, const std::vector<std::uint8_t>& data) {
  std::lock_guard l(lock_);
  if (silent_ || ch >= 32) return;
  const bool pri = opt_.kind == 'P';
  std::vector<std::uint8_t> f{kStart, static_cast<std::uint8_t>(pri ? ch : ch % 8), command,
                              static_cast<std::uint8_t>(data.size())};
  f.insert(f.end(), data.begin(), data.end());
  Queue(pri ? 0 : ch / 8, f);
  Multiplex();
}

void K6UsbSimModule::SendModuleFrame(std::uint8_t command, const std::vector<std::uint8_t>& data) {
  std::lock_guard l(lock_);
  if (silent_) return;
  std::vector<std::uint8_t> f{kStart, 0, command, static_cast<std::uint8_t>(data.size())};
  f.insert(f.end(), data.begin(), data.end());
  Queue(kModuleStream, f);
  Multiplex();
}

void K6UsbSimModule::SendChannelShort(std::uint8_t ch, std::uint8_t command) {
  std::lock_guard l(lock_);
  if (silent_ || ch >= 32) return;
  const bool pri = opt_.kind == 'P';
  Queue(pri ? 0 : ch / 8, {kStart, static_cast<std::uint8_t>(pri ? ch : ch % 8), command});
  Multiplex();
}

void K6UsbSimModule::SendModuleShort(std::uint8_t command) {
  std::lock_guard l(lock_);
  if (silent_) return;
  Queue(kModuleStream, {kStart, 0, command});
  Multiplex();
}

void K6UsbSimModule::SendRaw(const std::vector<std::uint8_t>& bytes) {
  std::lock_guard l(lock_);
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void K6UsbSimModule::ReportIdentity() {
  // Called with the lock held: the same frames as SendChannelFrame builds.
  const bool pri = opt_.kind == 'P';
  for (std::uint8_t ch = 0; ch < 32; ++ch) {
    const std::string& t = opt_.types[ch];
    if (t.empty()) continue;
    std::vector<std::uint8_t> f{kStart, static_cast<std::uint8_t>(pri ? ch : ch % 8), 0x1D,
                                static_cast<std::uint8_t>(t.size())};
    f.insert(f.end(), t.begin(), t.end());
    Queue(pri ? 0 : ch / 8, f);
  }
  std::vector<std::uint8_t> f{kStart, 0, 0x1D, static_cast<std::uint8_t>(opt_.version.size())};
  f.insert(f.end(), opt_.version.begin(), opt_.version.end());
  Queue(kModuleStream, f);
  Multiplex();
}

void K6UsbSimModule::Handle(const K6UsbSimFrame& f) {
  log_.push_back(f);
  if (silent_) return;
  const bool pri = opt_.kind == 'P';
  auto ackChannel = [&](std::uint8_t code) {
    const std::uint8_t ch = f.address;
    if (ch >= 32 || ackMute_) return;
    Queue(pri ? 0 : ch / 8, {kStart, static_cast<std::uint8_t>(pri ? ch : ch % 8), code});
  };
  auto moduleFrame = [&](std::uint8_t command, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> fr{kStart, 0, command, static_cast<std::uint8_t>(data.size())};
    fr.insert(fr.end(), data.begin(), data.end());
    Queue(kModuleStream, fr);
  };
  switch (f.command) {
    case 0x8F:
      if (f.address == 0xFF) {
        ++resets_;
        out_.clear();
        for (auto& s : streams_) s.clear();
        for (auto& s : pairs_) s.clear();
        recording_.fill(false);
        ReportIdentity();
      }
      break;
    case 0x8C:
      if (f.address == 0xFF && opt_.kindAnswerBytes > 0) {
        std::vector<std::uint8_t> answer(static_cast<std::size_t>(opt_.kindAnswerBytes), ' ');
        const std::string tag = "K6USB";
        std::copy_n(tag.begin(), std::min(tag.size(), answer.size()), answer.begin());
        if (answer.size() >= 10) answer[9] = static_cast<std::uint8_t>(opt_.kind);
        out_.insert(out_.end(), answer.begin(), answer.end());
      }
      return;
    case 0x8B:
      if (f.address == 0xFF && !watchdogMute_) Queue(kModuleStream, {kStart, 0, 0x9B});
      break;
    case 0x81:
      if (f.address < 32) recording_[f.address] = true;
      ackChannel(0x91);
      break;
    case 0x80:
      if (f.address < 32) recording_[f.address] = false;
      ackChannel(0x90);
      break;
    case 0x83: ackChannel(0x93); break;
    case 0x82: ackChannel(0x92); break;
    case 0x01:
      if (f.address < 32) played_[f.address].insert(played_[f.address].end(), f.data.begin(), f.data.end());
      break;
    case 0x85:
      if (f.address < 32) {
        const std::uint8_t ch = f.address;
        std::vector<std::uint8_t> fr{kStart, static_cast<std::uint8_t>(pri ? ch : ch % 8), 0x15, 2,
                                     static_cast<std::uint8_t>(opt_.level >> 8),
                                     static_cast<std::uint8_t>(opt_.level)};
        Queue(pri ? 0 : ch / 8, fr);
      }
      break;
    case 0x32:
      if (opt_.priAnswers) moduleFrame(0x58, {opt_.priState[0], opt_.priState[1], opt_.priState[2]});
      break;
    case 0x33:
      moduleFrame(0x59, std::vector<std::uint8_t>(opt_.priConfig.begin(), opt_.priConfig.end()));
      break;
    default: break;
  }
  Multiplex();
}

void K6UsbSimModule::Write(const std::uint8_t* data, std::size_t len) {
  std::lock_guard l(lock_);
  in_.insert(in_.end(), data, data + len);
  std::size_t at = 0;
  for (;;) {
    while (at < in_.size() && in_[at] != kStart) ++at;
    if (in_.size() - at < 3) break;
    const std::uint8_t command = in_[at + 2];
    int count = 0;
    std::size_t head = 3;
    if (DataBytes(command, 0) >= 0) {
      if (in_.size() - at < 4) break;
      count = DataBytes(command, in_[at + 3]);
      head = 4;
    }
    if (in_.size() - at < head + static_cast<std::size_t>(count)) break;
    K6UsbSimFrame f{in_[at + 1], command,
                    std::vector<std::uint8_t>(in_.begin() + static_cast<long>(at + head),
                                              in_.begin() + static_cast<long>(at + head + count))};
    at += head + static_cast<std::size_t>(count);
    Handle(f);
  }
  in_.erase(in_.begin(), in_.begin() + static_cast<long>(at));
}

std::size_t K6UsbSimModule::Waiting() const {
  std::lock_guard l(lock_);
  return piece_ ? std::min(piece_, out_.size()) : out_.size();
}

std::size_t K6UsbSimModule::Read(std::uint8_t* data, std::size_t len) {
  std::lock_guard l(lock_);
  std::size_t n = std::min(len, out_.size());
  if (piece_) n = std::min(n, piece_);
  std::copy_n(out_.begin(), n, data);
  out_.erase(out_.begin(), out_.begin() + static_cast<long>(n));
  return n;
}

void K6UsbSimModule::Advance(std::uint32_t ms) {
  std::lock_guard l(lock_);
  if (silent_ || opt_.audioPerMs <= 0) return;
  audioDue_ += static_cast<double>(ms) * opt_.audioPerMs;
  const auto n = static_cast<std::size_t>(audioDue_);
  audioDue_ -= static_cast<double>(n);
  if (!n) return;
  const bool pri = opt_.kind == 'P';
  for (std::uint8_t ch = 0; ch < 32; ++ch) {
    if (!recording_[ch]) continue;
    for (std::size_t done = 0; done < n;) {
      const std::size_t k = std::min<std::size_t>(160, n - done);
      std::vector<std::uint8_t> f{kStart, static_cast<std::uint8_t>(pri ? ch : ch % 8), 0x11,
                                  static_cast<std::uint8_t>(k)};
      for (std::size_t i = 0; i < k; ++i) {
        // A 400 Hz tone at a moderate level, as A-law bytes (sign and a few steps).
        const double v = std::sin(2 * 3.14159265358979 * 400.0 * (phase_[ch]++) / 8000.0);
        f.push_back(static_cast<std::uint8_t>((v >= 0 ? 0xD5 : 0x55) ^ static_cast<std::uint8_t>(std::fabs(v) * 40)));
      }
      Queue(pri ? 0 : ch / 8, f);
      done += k;
    }
  }
  Multiplex();
}

void K6UsbSimModule::SetSilent(bool silent) {
  std::lock_guard l(lock_);
  silent_ = silent;
}
void K6UsbSimModule::SetAckMute(bool mute) {
  std::lock_guard l(lock_);
  ackMute_ = mute;
}
void K6UsbSimModule::SetPieceSize(std::size_t bytes) {
  std::lock_guard l(lock_);
  piece_ = bytes;
}
void K6UsbSimModule::SetWatchdogMute(bool mute) {
  std::lock_guard l(lock_);
  watchdogMute_ = mute;
}
std::vector<K6UsbSimFrame> K6UsbSimModule::Log() const {
  std::lock_guard l(lock_);
  return log_;
}
void K6UsbSimModule::ClearLog() {
  std::lock_guard l(lock_);
  log_.clear();
}
int K6UsbSimModule::Count(std::uint8_t address, std::uint8_t command) const {
  std::lock_guard l(lock_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const K6UsbSimFrame& f) {
    return f.address == address && f.command == command;
  }));
}
int K6UsbSimModule::CountCommand(std::uint8_t command) const {
  std::lock_guard l(lock_);
  return static_cast<int>(
      std::count_if(log_.begin(), log_.end(), [&](const K6UsbSimFrame& f) { return f.command == command; }));
}
bool K6UsbSimModule::Recording(std::uint8_t ch) const {
  std::lock_guard l(lock_);
  return ch < 32 && recording_[ch];
}
std::vector<std::uint8_t> K6UsbSimModule::PlayedAudio(std::uint8_t ch) const {
  std::lock_guard l(lock_);
  return ch < 32 ? played_[ch] : std::vector<std::uint8_t>();
}
int K6UsbSimModule::Resets() const {
  std::lock_guard l(lock_);
  return resets_;
}

// ---- The socket server ---------------------------------------------------------------------------

K6UsbSimServer::~K6UsbSimServer() { Stop(); }

void K6UsbSimServer::Add(K6UsbSimModule* module) {
  std::lock_guard l(lock_);
  modules_.push_back(module);
}

bool K6UsbSimServer::Start(const std::string& socketPath) {
  path_ = socketPath;
  ::unlink(path_.c_str());
  listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path_.size() >= sizeof a.sun_path) return false;
  std::strcpy(a.sun_path, path_.c_str());
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0) {
    ::close(listen_);
    listen_ = -1;
    return false;
  }
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void K6UsbSimServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
}

void K6UsbSimServer::Serve() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Session(fd);
    ::close(fd);
  }
}

void K6UsbSimServer::Session(int fd) {
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 50);
    if (r < 0) return;
    if (r == 0) continue;
    std::uint8_t head[9];
    if (!ReadAll(fd, head, sizeof head)) return;
    const std::uint8_t op = head[0];
    const auto handle = static_cast<std::int32_t>(GetLe32(head + 1));
    const std::uint32_t len = GetLe32(head + 5);
    if (len > (1u << 20)) return;
    std::vector<std::uint8_t> body(len);
    if (len && !ReadAll(fd, body.data(), len)) return;
    std::int32_t status = 0;
    std::vector<std::uint8_t> out;
    {
      std::lock_guard l(lock_);
      const auto now = std::chrono::steady_clock::now();
      for (K6UsbSimModule* m : modules_) {
        auto& last = last_[m];
        if (last.time_since_epoch().count() == 0) last = now;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (ms > 0) {
          m->Advance(static_cast<std::uint32_t>(std::min<long long>(ms, 1000)));
          last += std::chrono::milliseconds(ms);
        }
      }
      auto it = open_.find(handle);
      K6UsbSimModule* m = it == open_.end() ? nullptr : it->second;
      switch (op) {
        case 1:  // list
          status = static_cast<std::int32_t>(modules_.size());
          for (K6UsbSimModule* x : modules_) {
            out.insert(out.end(), x->Options().description.begin(), x->Options().description.end());
            out.push_back(0);
            out.insert(out.end(), x->Options().serial.begin(), x->Options().serial.end());
            out.push_back(0);
          }
          break;
        case 2: {  // open by serial, not shared
          status = -1;
          const std::string serial(body.begin(), body.end());
          for (K6UsbSimModule* x : modules_) {
            if (x->Options().serial != serial) continue;
            bool taken = false;
            for (const auto& [h, y] : open_) taken |= y == x;
            if (!taken) {
              status = nextHandle_++;
              open_[status] = x;
            }
          }
          break;
        }
        case 3: open_.erase(handle); break;
        case 4:
          if (m) {
            m->Write(body.data(), body.size());
            status = static_cast<std::int32_t>(body.size());
          } else {
            status = -1;
          }
          break;
        case 5: status = m ? static_cast<std::int32_t>(m->Waiting()) : -1; break;
        case 6:
          if (m && body.size() >= 4) {
            out.resize(GetLe32(body.data()));
            out.resize(m->Read(out.data(), out.size()));
            status = static_cast<std::int32_t>(out.size());
          } else {
            status = -1;
          }
          break;
        default: status = m ? 0 : -1; break;
      }
    }
    std::vector<std::uint8_t> reply;
    PutLe32(reply, static_cast<std::uint32_t>(status));
    PutLe32(reply, static_cast<std::uint32_t>(out.size()));
    reply.insert(reply.end(), out.begin(), out.end());
    if (!WriteAll(fd, reply.data(), reply.size())) return;
  }
}

}  // namespace orv::peers
