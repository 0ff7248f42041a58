/*
 * Talks to a server over one TCP connection: a command goes out as a line, and the answer is a
 * line, in one case followed by raw bytes. Posted jobs run one after another on a worker thread
 * and call the operations at the end of the file, each of which passes its exchange to Run for
 * connecting and repeating. A job's cancel flag reaches the waits through a thread-local pointer.
 * The connection has no lock of its own, so operations and changes of the target must not overlap
 * on different threads.
 */
#include "ui/ULumoNetPol.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>

#include "core/UConvert.h"
#include "k5/UTCPConnect.h"
#include "platform/Mutex.h"
#include "platform/TThread.h"

namespace orv {
namespace {

constexpr int kTries = 5;
// Failed connects tolerated before connecting stops. With 5 tries per operation, two failed
// operations use up the 10, the next try connects once more and closes the gate: 11 attempts in
// all. LumoSetTarget or a new client opens it again.
constexpr std::uint8_t kBudget = 10;
// Counts for each piece, not for the whole reply, so a reply that trickles in may take longer in
// total.
constexpr std::uint32_t kPieceWaitMs = 5000;
// A wait for a reply piece looks at the job's cancel flag this often.
constexpr std::uint32_t kSliceMs = 50;
constexpr std::size_t kLookMax = 511;
constexpr std::size_t kStatusMax = 255;

// The connection together with its gate: allowed says whether Run may connect, budget how many
// more failures it accepts.
struct TLumoClient {
  TTCPConnect link;
  bool allowed = true;
  std::uint8_t budget = kBudget;
  // Read from other threads (the dialog's tests): atomics.
  std::atomic<std::int32_t> readStatus{-1};
  std::atomic<std::uint32_t> attempts{0};
};
std::unique_ptr<TLumoClient> g_client;

// Created on first use and without a lock, so the first call must not come from two threads at
// once.
TLumoClient& Client() {
  if (!g_client) g_client = std::make_unique<TLumoClient>();
  return *g_client;
}

// The cancel flag of the job the calling thread runs (none outside the worker's jobs).
thread_local const std::atomic<bool>* t_cancel = nullptr;
// Outside a job the pointer is null and nothing counts as cancelled, so an operation called
// directly runs its full course.
bool Cancelled() { return t_cancel != nullptr && t_cancel->load(std::memory_order_acquire); }

// The wait for one reply piece (5 s), given up at once when the job is cancelled: 1 bytes wait,
// 0 none came, negative the link's error.
int WaitPiece(TLumoClient& c) {
  // 5000 / 50 gives up to 100 slices. The flag is checked before each one, so a cancel is noticed
  // after about 50 ms at most.
  for (std::uint32_t waited = 0; waited < kPieceWaitMs; waited += kSliceMs) {
    if (Cancelled()) return 0;
    if (const int r = c.link.WaitReadable(kSliceMs); r != 0) return r;
  }
  return 0;
}

// The worker: jobs in the order posted, one at a time.
class TLumoWorker final : public TThread {
 public:
  // The thread has to be joined while the queue, the lock and the overridden Execute still exist.
  ~TLumoWorker() override { Shutdown(); }

  void Post(std::function<void()> job, TLumoCancel cancel) {
    MutexLock l(lock_);
    jobs_.push_back(Job{std::move(job), std::move(cancel)});
    wake_.NotifyOne();
  }
  // Gives up every job, the running one too, and joins the thread.
  void Shutdown() {
    // Set before the wake-up, so that the woken thread sees it and leaves its loop.
    Terminate();
    {
      MutexLock l(lock_);
      // Waiting jobs are dropped without running. Setting their flags lets whoever shares one see
      // that the job was given up.
      for (Job& j : jobs_)
        if (j.cancel) j.cancel->store(true);
      jobs_.clear();
      // The running job is not interrupted, only told to stop; one posted without a flag has to
      // finish on its own.
      if (running_) running_->store(true);
      wake_.NotifyAll();
    }
    // Joined outside the lock: the worker takes the same lock to finish its job, so holding it
    // here would block both for good.
    Stop();
  }

 protected:
  void Execute() override {
    while (!Terminated()) {
      Job job;
      {
        MutexLock l(lock_);
        wake_.WaitFor(lock_, std::chrono::milliseconds(200),
                      [this]() REQUIRES(lock_) { return !jobs_.empty() || Terminated(); });
        if (jobs_.empty()) continue;
        // Taken out under the lock but run without it, so Post does not have to wait for a slow
        // exchange.
        job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = job.cancel;
      }
      // A plain pointer is enough, because the local job keeps the shared flag alive until after
      // the pointer is cleared.
      t_cancel = job.cancel.get();
      // An exception leaving the thread function would end the program. Caught here, it costs only
      // this job and the next one still runs.
      try {
        job.run();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "Lumo client: a job ended by an exception: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "Lumo client: a job ended by an unknown exception\n");
      }
      t_cancel = nullptr;
      MutexLock l(lock_);
      running_.reset();
    }
  }

 private:
  struct Job {
    std::function<void()> run;
    TLumoCancel cancel;
  };
  Mutex lock_{lock_ranks::kLumoClientJobs};
  CondVar wake_;
  std::deque<Job> jobs_ GUARDED_BY(lock_);
  // Lets Shutdown reach the job that has already left the queue; null between jobs and for a job
  // without a flag.
  TLumoCancel running_ GUARDED_BY(lock_);
};
std::unique_ptr<TLumoWorker> g_worker;

// A partial send counts as a failure. "DATACNT" with its terminator, for example, has to report 9
// bytes.
bool SendLine(TLumoClient& c, const std::string& line) {
  const std::string out = line + "\r\n";
  return c.link.SendBuf(out.data(), out.size()) == static_cast<long>(out.size());
}

// One line through CR LF (not included); nullopt when the connection is closed or a wait ran out
// before the terminator.
std::optional<std::string> ReadLn(TLumoClient& c) {
  if (!c.link.Connected()) {
    c.readStatus = -1;
    return std::nullopt;
  }
  // Status codes: -1 not connected, -2 nothing arrived, 0 as soon as bytes came, even if the line
  // is not completed later.
  c.readStatus = -2;
  std::string text;
  for (;;) {
    if (WaitPiece(c) <= 0) return std::nullopt;
    std::array<std::uint8_t, kLookMax> buf{};
    // Looks without taking, so that only the line is read below. In "12\r\n" followed by a record,
    // the record has to stay in the connection for ReadBuf.
    const long n = c.link.Peek(buf.data(), buf.size());
    if (n <= 0) return std::nullopt;
    c.readStatus = 0;
    std::size_t take = static_cast<std::size_t>(n);
    bool done = false;
    // The terminator may be split between two pieces: with "OK\r" already taken and "\n" next,
    // just that one byte completes the line.
    if (!text.empty() && text.back() == '\r' && buf[0] == '\n') {
      take = 1;
      done = true;
    } else {
      // For "OK\r\nAB" the CR is found at i = 2, so 4 bytes are taken and "AB" stays.
      for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(n); ++i)
        if (buf[i] == '\r' && buf[i + 1] == '\n') {
          take = i + 2;
          done = true;
          break;
        }
    }
    const long got = c.link.Read(buf.data(), take);
    if (got <= 0) return std::nullopt;
    text.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(got));
    // A read may deliver less than asked. The line is then not complete yet, and the loop goes on
    // with what remains.
    if (done && static_cast<std::size_t>(got) == take) {
      text.resize(text.size() - 2);
      return text;
    }
  }
}

// count bytes; fewer when the waits run out.
std::size_t ReadBuf(TLumoClient& c, std::uint8_t* out, std::size_t count) {
  if (!c.link.Connected()) {
    c.readStatus = -1;
    return 0;
  }
  std::size_t got = 0;
  while (got < count) {
    if (WaitPiece(c) <= 0) break;
    const long n = c.link.Read(out + got, count - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // On a short read the bytes received so far stay in out; only the returned count tells how many
  // are valid.
  c.readStatus = got < count ? -2 : 0;
  return got;
}

// The tries of one operation behind the connect gate.
bool Run(const std::function<bool(TLumoClient&)>& exchange) {
  // Returns at the first exchange that succeeds and leaves the connection open for the next
  // operation. An exchange may run up to five times, so it has to begin from its command each time
  // and must bear being repeated.
  TLumoClient& c = Client();
  for (int t = 0; t < kTries && !Cancelled(); ++t) {
    if (!c.link.Connected() && c.allowed) {
      ++c.attempts;
      (void)c.link.Connect();
    }
    if (c.link.Connected()) {
      // Any successful connection restores the full budget, so only failures in a row close the
      // gate.
      c.allowed = true;
      c.budget = kBudget;
      if (exchange(c)) return true;
    } else if (c.budget > 0) {
      --c.budget;
    } else {
      c.allowed = false;
    }
    // After a failed exchange part of a reply may still be under way. A fresh connection keeps the
    // next try from reading it as its own answer.
    c.link.Disconnect();
  }
  return false;
}

const char* const kTestCodes[] = {"SC", "TC", "TS", "FC", "FS"};

}  // namespace

// The old worker is stopped before the client is replaced, because its jobs use that client. The
// new client starts with an open gate and zero attempts.
void LumoNetPolInit() {
  if (g_worker) g_worker->Shutdown();
  g_worker.reset();
  g_client = std::make_unique<TLumoClient>();
  g_worker = std::make_unique<TLumoWorker>();
  (void)g_worker->Start();
}

void LumoNetPolDone() {
  if (g_worker) g_worker->Shutdown();
  g_worker.reset();
  if (g_client) g_client->link.Disconnect();
  g_client.reset();
}

// Starts the worker if LumoNetPolInit has not done so. The cancel flag may be null; such a job can
// be neither skipped nor cut short by its owner.
void LumoPost(std::function<void()> job, TLumoCancel cancel) {
  (void)Client();  // made here, before the worker can reach it
  if (!g_worker) {
    g_worker = std::make_unique<TLumoWorker>();
    (void)g_worker->Start();
  }
  g_worker->Post(std::move(job), std::move(cancel));
}

void LumoSetTarget(const std::string& host, std::uint16_t port) {
  TLumoClient& c = Client();
  c.allowed = true;
  c.budget = kBudget;
  const std::string p = std::to_string(port);
  // Compared before the new values are stored. The same target keeps its connection, and the call
  // then only opens the gate again.
  if (c.link.RemoteHost != host || c.link.RemotePort != p) c.link.Disconnect();
  c.link.RemoteHost = host;
  c.link.RemotePort = p;
}

// The server first names the length, which must equal len exactly: for a record of 300 bytes the
// line has to read 300. After a false result record may be partly overwritten.
bool LumoReadConfig(std::uint8_t* record, std::size_t len) {
  return Run([&](TLumoClient& c) {
    if (!SendLine(c, "~~LUMORD")) return false;
    const std::optional<std::string> line = ReadLn(c);
    if (!line || StrToInt64Val(*line) != static_cast<std::int64_t>(len)) return false;
    return ReadBuf(c, record, len) == len;
  });
}

bool LumoWriteConfig(const std::uint8_t* record, std::size_t len) {
  return Run([&](TLumoClient& c) {
    // Command, length and raw record go out in a row, and the server answers once for all three.
    // For 300 bytes that is "~~LUMOWR", "300" and then the bytes with no terminator.
    if (!SendLine(c, "~~LUMOWR") || !SendLine(c, std::to_string(len)) ||
        c.link.SendBuf(record, len) != static_cast<long>(len))
      return false;
    const std::optional<std::string> line = ReadLn(c);
    return line && *line == "OK";
  });
}

bool LumoTestStart(std::uint8_t source) {
  // The table has five codes, so 4 is the last valid index. Source 1 sends "~~LUMOTTC".
  if (source > 4) return false;
  return Run([&](TLumoClient& c) {
    if (!SendLine(c, std::string("~~LUMOT") + kTestCodes[source])) return false;
    const std::optional<std::string> line = ReadLn(c);
    return line && *line == "OK";
  });
}

// Empty for a source out of range, for a failed exchange and for an empty reply line; the caller
// cannot tell these apart.
std::string LumoTestStatus(std::uint8_t source) {
  std::string status;
  if (source > 4) return status;
  (void)Run([&](TLumoClient& c) {
    if (!SendLine(c, std::string("~~LUMOC") + kTestCodes[source])) return false;
    const std::optional<std::string> line = ReadLn(c);
    if (!line) return false;
    status = line->substr(0, kStatusMax);
    return true;
  });
  return status;
}

// A failed exchange also gives 0, the same as a server that reports no data.
std::int64_t LumoDataCount() {
  std::int64_t count = 0;
  (void)Run([&](TLumoClient& c) {
    if (!SendLine(c, "DATACNT")) return false;
    const std::optional<std::string> line = ReadLn(c);
    if (!line) return false;
    count = StrToInt64Val(*line);
    return true;
  });
  return count;
}

std::int32_t LumoReadStatus() { return Client().readStatus; }
// Counts every connect tried by the present client, successful or not; a change of target does not
// reset it.
std::uint32_t LumoConnectAttempts() { return Client().attempts; }

}  // namespace orv
