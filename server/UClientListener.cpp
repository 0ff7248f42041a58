#include "server/UClientListener.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>

#include "core/UFiles.h"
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

// Out of descriptors the pending connection stays in the listen queue, so the socket keeps
// polling readable: without a pause the accept loop would spin for as long as the shortage lasts.
bool OutOfDescriptors(int error) {
  return error == -EMFILE || error == -ENFILE || error == -ENOBUFS || error == -ENOMEM;
}

// One descriptor held back for the journal line of a shortage, which needs a file of its own
// exactly when none is left.
class ReserveDescriptor {
 public:
  ReserveDescriptor() { Take(); }
  ~ReserveDescriptor() { Release(); }
  ReserveDescriptor(const ReserveDescriptor&) = delete;
  ReserveDescriptor& operator=(const ReserveDescriptor&) = delete;
  void Take() {
    if (fd_ < 0) fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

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
    ReserveDescriptor reserve;
    bool shortage = false;  // journalled once per episode, until an accept works again
    while (!Terminated()) {
      int error = 0;
      TcpSocket connection = socket.Accept(kAcceptPollMs, error);
      if (!connection.Valid()) {
        if (error == 0 || error == -ECONNABORTED || error == -EAGAIN || error == -EPROTO) continue;
        if (OutOfDescriptors(error) && !shortage) {
          shortage = true;
          reserve.Release();
          WriteOvlLog(kDescriptorShortageJournal, 0);
          reserve.Take();
        }
        (void)Sleep(kAcceptBackoffMs);
        continue;
      }
      shortage = false;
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
