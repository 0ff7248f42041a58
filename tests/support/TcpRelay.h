#pragma once
// A TCP relay on loopback between a client and a server, for tests of a peer that goes away and
// comes back: Stop() cuts every connection and stops listening (the server seems gone), Start()
// listens again on the same port (it is back). Every wait is bounded; Stop() returns within a
// fraction of a second.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Socket.h"

namespace orv::test {

class TcpRelay {
 public:
  TcpRelay(std::string targetHost, std::uint16_t targetPort);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  // Listens on 127.0.0.1: the first time on any free port, afterwards on the same one.
  bool Start();
  void Stop();
  std::uint16_t Port() const { return port_; }

 private:
  // One relayed connection's thread; joined once done, so a client that connects again and
  // again (one connection per statement, say) never piles up ended threads and their stacks.
  struct PumpThread {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void AcceptLoop();
  void Pump(TcpSocket client, TcpSocket server);

  const std::string targetHost_;
  const std::uint16_t targetPort_;
  std::uint16_t port_ = 0;
  TcpListener listener_;
  std::atomic<bool> running_{false};
  std::thread acceptThread_;
  std::mutex pumpsMutex_;
  std::list<std::unique_ptr<PumpThread>> pumps_;
};

}  // namespace orv::test
