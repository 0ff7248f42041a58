#include "server/UClientListener.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include "platform/Mutex.h"
#include "platform/TThread.h"

namespace orv {
namespace {

constinit Mutex g_handlerMutex{lock_ranks::kClientHandler};
ClientSessionHandler g_handler GUARDED_BY(g_handlerMutex);

ClientSessionHandler Handler() {
  MutexLock l(g_handlerMutex);
  return g_handler;
}

}  // namespace

void SetClientSessionHandler(ClientSessionHandler handler) {
  MutexLock l(g_handlerMutex);
  g_handler = std::move(handler);
}

class TClientListener::AcceptThread final : public TThread {
 public:
  TcpListener socket;
  ~AcceptThread() override { Stop(); }

 protected:
  void Execute() override {
    while (!Terminated()) {
      TcpSocket connection = socket.Accept(kAcceptPollMs);
      if (!connection.Valid()) continue;
      const ClientSessionHandler handler = Handler();
      if (!handler) continue;  // no sessions: the connection closes here
      // A handler that fails loses its own connection, never the listener.
      try {
        handler(std::move(connection));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "client session handler failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "client session handler failed\n");
      }
    }
  }
};

TClientListener::TClientListener() = default;
TClientListener::~TClientListener() { Deactivate(); }

int TClientListener::Activate(const std::string& address, std::uint16_t port) {
  if (thread_) return 0;
  auto t = std::make_unique<AcceptThread>();
  if (const int rc = t->socket.Listen(address, port); rc != 0) return rc;
  (void)t->Start();
  thread_ = std::move(t);
  return 0;
}

void TClientListener::Deactivate() {
  if (!thread_) return;
  thread_->Stop();  // an accept waits at most kAcceptPollMs
  thread_->socket.Close();
  thread_.reset();
}

bool TClientListener::Active() const { return thread_ != nullptr; }

std::uint16_t TClientListener::Port() const { return thread_ ? thread_->socket.LocalPort() : 0; }

}  // namespace orv
