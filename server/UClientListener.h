#pragma once
// The server's TCP listener for client sessions. It binds, accepts, and hands each connection to
// the client session handler; the sessions themselves (their threads, the command protocol) are
// the session handler's. Without a handler a connection is closed at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Socket.h"

namespace orv {

// Called on the listener's accept thread with each new connection; it must hand the connection on
// (to a session thread) and return at once, so the next client is accepted.
using ClientSessionHandler = std::function<void(TcpSocket&& connection)>;

// The process-wide session handler that every listener uses (empty: none).
void SetClientSessionHandler(ClientSessionHandler handler);

inline constexpr char kListenerAddress[] = "0.0.0.0";
// How long an accept waits before it looks at the stop request again.
inline constexpr std::uint32_t kAcceptPollMs = 100;
// The pause after a failed accept (no descriptor left, or another fault of the listening socket):
// the connections waiting meanwhile stay queued and are taken when a descriptor is free again.
inline constexpr std::uint32_t kAcceptBackoffMs = 200;
// The journal line of a descriptor shortage, once per episode.
inline constexpr char kDescriptorShortageJournal[] =
    "Serwer TCP: brak wolnych deskryptorów plików, nowe połączenia klientów czekają.";

class TClientListener {
 public:
  TClientListener();
  ~TClientListener();  // Deactivate
  TClientListener(const TClientListener&) = delete;
  TClientListener& operator=(const TClientListener&) = delete;

  // Binds address:port (port 0: any free port) and starts accepting. 0, or -errno
  // (-EADDRINUSE when the port is taken); an active listener is left as it is (0).
  [[nodiscard]] int Activate(const std::string& address, std::uint16_t port);
  // Stops accepting and closes the socket; connections already handed on are not touched.
  void Deactivate();
  bool Active() const;
  // The bound port while active, else 0.
  std::uint16_t Port() const;

 private:
  class AcceptThread;
  std::unique_ptr<AcceptThread> thread_;
};

}  // namespace orv
