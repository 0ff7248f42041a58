/*
 * One thread accepts clients and opens a server connection for each; a further thread per pair
 * copies bytes both ways. All of them poll one atomic flag between short waits, which is how
 * Stop() ends them. Start() and Stop() can alternate, and the port of the first start is kept.
 */
#include "tests/support/TcpRelay.h"

#include <poll.h>

#include <cerrno>

namespace orv::test {

namespace {
constexpr std::uint32_t kStepMs = 50;  // how soon the threads see a stop
}

TcpRelay::TcpRelay(std::string targetHost, std::uint16_t targetPort)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort) {}

TcpRelay::~TcpRelay() { Stop(); }

bool TcpRelay::Start() {
  if (running_.load()) return true;
  // The port is 0 on the first start, which lets the system choose; later starts ask for the
  // number stored below.
  if (listener_.Listen("127.0.0.1", port_) != 0) return false;
  port_ = listener_.LocalPort();
  // Set before the thread starts, or its loop could see false and end at once.
  running_.store(true);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TcpRelay::Stop() {
  running_.store(false);
  // The accept thread goes first, so no new pump can be added once the list is taken.
  if (acceptThread_.joinable()) acceptThread_.join();
  listener_.Close();
  std::list<std::unique_ptr<PumpThread>> pumps;
  {
    std::lock_guard<std::mutex> g(pumpsMutex_);
    pumps.swap(pumps_);
  }
  for (auto& p : pumps) p->thread.join();
}

void TcpRelay::AcceptLoop() {
  while (running_.load()) {
    TcpSocket client = listener_.Accept(kStepMs);
    if (!client.Valid()) continue;
    TcpSocket server;
    if (server.Connect(targetHost_, targetPort_, 2000) != 0) continue;  // client closed
    std::lock_guard<std::mutex> g(pumpsMutex_);
    for (auto it = pumps_.begin(); it != pumps_.end();) {
      // The flag is the thread's last action, so this join hardly waits.
      if ((*it)->done.load()) {
        (*it)->thread.join();
        it = pumps_.erase(it);
      } else {
        ++it;
      }
    }
    auto pump = std::make_unique<PumpThread>();
    // The list owns the object through a pointer, so this address stays valid when the pointer is
    // moved into the list.
    PumpThread* raw = pump.get();
    raw->thread = std::thread([this, raw, c = std::move(client), s = std::move(server)]() mutable {
      Pump(std::move(c), std::move(s));
      raw->done.store(true);
    });
    pumps_.push_back(std::move(pump));
  }
}

void TcpRelay::Pump(TcpSocket client, TcpSocket server) {
  char buf[65536];
  while (running_.load()) {
    pollfd fds[2] = {{client.Fd(), POLLIN, 0}, {server.Fd(), POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(kStepMs));
    // After an interrupted poll the zeroed revents make both sides skip, and the loop starts
    // again.
    if (n < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      TcpSocket& from = i == 0 ? client : server;
      TcpSocket& to = i == 0 ? server : client;
      const ssize_t got = from.RecvNow(buf, sizeof buf);
      if (got == -EAGAIN) continue;
      // An end of stream from either side ends the whole pair; there is no half-closed state.
      if (got <= 0 || !to.SendAll(buf, static_cast<std::size_t>(got), 2000)) return;
    }
  }
}

}  // namespace orv::test
