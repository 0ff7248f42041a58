#include "cti/UMorvel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/Ansi.h"
#include "core/UFiles.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

constexpr std::uint32_t kPoly = 0x04C11DB7u;

// One byte into the CRC, most significant bit first.
constexpr std::array<std::uint32_t, 256> kMsbTable = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i << 24;
    for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ kPoly : c << 1;
    t[i] = c;
  }
  return t;
}();

// The queue: free-running indexes, the entries between them waiting.
struct MorvelQueue {
  Mutex Lock{lock_ranks::kMorvelQueue};  // MorvelQueueLock: the indexes, the entries as they are copied in and out
  std::array<TMorvelCommand, kMorvelQueueSize> Ring GUARDED_BY(Lock){};
  std::uint32_t Write GUARDED_BY(Lock) = 0;
  std::uint32_t Read GUARDED_BY(Lock) = 0;
  bool Ready GUARDED_BY(Lock) = false;
  TMorvelTimeouts Timeouts;
  std::unique_ptr<TEngMorvel> Sender;
};

MorvelQueue& Q() {
  static MorvelQueue q;
  return q;
}

constexpr std::uint8_t kFrameHead[3] = {0xD5, 0x10, 0x0D};

// ASCII is the same in both encodings: the usual texts skip the conversion and its allocation.
bool Ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
template <std::size_t N>
void SetText(ShortString<N>& field, std::string_view utf8) {
  if (Ascii(utf8)) (void)field.SetRaw(utf8);
  else (void)field.Set(utf8);
}

}  // namespace

std::uint32_t WordCrc32(const void* data, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t w = 0; w + 4 <= length; w += 4)
    // The word is little-endian: its most significant byte is the fourth.
    for (int b = 3; b >= 0; --b) crc = (crc << 8) ^ kMsbTable[(crc >> 24) ^ p[w + b]];
  return crc;
}

TMorvelCommand MakeMorvelCommand(std::string_view host, std::uint16_t port,
                                 std::string_view password, std::string_view outputs,
                                 std::uint8_t value) {
  TMorvelCommand c{};
  c.TriesLeft = kMorvelTries;
  SetText(c.Host, host);
  c.Port = port;
  ShortString<16> key{};
  SetText(key, password);
  std::uint8_t padded[16] = {};
  std::memcpy(padded, key.data, key.Length());
  c.PasswordCheck = WordCrc32(padded, sizeof padded);
  SetText(c.Outputs, outputs);
  c.Value = value;
  return c;
}

std::array<std::uint8_t, kMorvelFrameSize> MorvelFrame(const TMorvelCommand& c) {
  std::array<std::uint8_t, kMorvelFrameSize> f{};
  std::memcpy(f.data(), kFrameHead, sizeof kFrameHead);
  const std::uint32_t check = c.PasswordCheck;
  for (int i = 0; i < 4; ++i) f[3 + i] = static_cast<std::uint8_t>(check >> (24 - 8 * i));
  f[7] = c.Value;
  const std::string_view out = c.Outputs.Raw();
  std::memcpy(f.data() + 8, out.data(), out.size());
  return f;
}

void MorvelInit(const TMorvelTimeouts& timeouts) {
  MutexLock g(Q().Lock);
  Q().Ready = true;
  Q().Timeouts = timeouts;
  Q().Write = Q().Read = 0;
}

void MorvelDone() {
  std::unique_ptr<TEngMorvel> sender;
  {
    MutexLock g(Q().Lock);
    Q().Ready = false;
    sender = std::move(Q().Sender);
  }
  // Joined outside the lock: the sender takes the lock to move through the queue.
  if (sender) sender->Stop();
  MutexLock g(Q().Lock);
  Q().Write = Q().Read = 0;
}

MorvelSendResult MorvelSend(std::string_view host, std::uint16_t port, std::string_view password,
                            std::string_view outputs, std::uint8_t value) {
  const TMorvelCommand c = MakeMorvelCommand(host, port, password, outputs, value);
  MorvelQueue& q = Q();
  {
    MutexLock g(q.Lock);
    if (!q.Ready) return MorvelSendResult::NotReady;
    if (q.Write - q.Read < kMorvelQueueSize) {
      q.Ring[q.Write % kMorvelQueueSize] = c;
      ++q.Write;
      if (!q.Sender) {
        q.Sender = std::make_unique<TEngMorvel>(q.Timeouts);
        (void)q.Sender->Start();
      }
      return MorvelSendResult::Queued;
    }
  }
  WriteOvlLog("Morvel: kolejka pełna, polecenie odrzucone (" + std::string(c.Host.Get()) + ":" +
                  std::to_string(port) + ")",
              0);
  return MorvelSendResult::QueueFull;
}

std::size_t MorvelQueued() {
  MutexLock g(Q().Lock);
  return Q().Write - Q().Read;
}

TEngMorvel::~TEngMorvel() { Stop(); }

std::size_t TEngMorvel::ReceiveExact(std::uint32_t timeoutMs, void* buffer, std::size_t count) {
  TcpError = 0;
  if (!socket_.Valid()) {
    TcpError = -1;
    return 0;
  }
  const std::size_t got = socket_.RecvExact(buffer, count, timeoutMs);
  if (got < count) TcpError = -2;
  return got;
}

void TEngMorvel::Disconnect() { socket_.Close(); }

bool TEngMorvel::Try(const TMorvelCommand& c) {
  const std::string host(c.Host.Raw());
  const std::uint16_t port = c.Port;
  if (host != host_ || port != port_) {
    Disconnect();
    host_ = host;
    port_ = port;
  }
  if (!socket_.Valid()) {
    TcpSocket s;
    if (s.Connect(host_, port_, timeouts_.ConnectMs) == 0) socket_ = std::move(s);
  }
  if (!socket_.Valid() || c.Outputs.Length() == 0) return false;
  const auto frame = MorvelFrame(c);
  std::uint8_t reply[2] = {};
  if (socket_.SendAll(frame.data(), frame.size(), timeouts_.ReplyMs) &&
      ReceiveExact(timeouts_.ReplyMs, reply, 2) == 2 && reply[0] == 'O' && reply[1] == 'K')
    return true;
  Disconnect();
  return false;
}

void TEngMorvel::Execute() {
  MorvelQueue& q = Q();
  while (!Terminated()) {
    TMorvelCommand c{};
    {
      MutexLock g(q.Lock);
      if (q.Read == q.Write) c.TriesLeft = 0;
      else c = q.Ring[q.Read % kMorvelQueueSize];
    }
    if (c.TriesLeft == 0) {
      (void)Sleep(timeouts_.IdleMs);
      continue;
    }
    // The tries of one command follow one another; a stop ends them between two tries.
    while (c.TriesLeft > 0 && !Terminated()) {
      if (Try(c)) break;
      --c.TriesLeft;
    }
    MutexLock g(q.Lock);
    if (q.Read != q.Write) ++q.Read;
  }
  Disconnect();
}

}  // namespace orv
