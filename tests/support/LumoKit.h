#pragma once
// Pieces the Lumo tests share: short waits, a log collector and a line-protocol client.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumo/ULumoCnf.h"
#include "lumo/ULumoEngine.h"
#include "lumo/ULumoLog.h"
#include "lumo/ULumoRing.h"
#include "lumo/ULumoSources.h"
#include "platform/Socket.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

inline TLumoTimings FastTimings() {
  TLumoTimings t;
  t.sessionIdleMs = 3000;
  t.lineWaitMs = 300;
  t.sendTimeoutMs = 1000;
  t.timerMs = 10;
  t.restartDelayMs = 10;
  t.cycleMs = 10;
  t.tcpReadWaitMs = 50;
  t.loginWaitMs = 300;
  t.loginRetryMs = 30;
  t.connectTimeoutMs = 1000;
  t.connectBackoffMinMs = 30;
  t.connectBackoffMaxMs = 120;
  t.ftpUnitMs = 100;
  t.ftpSizeWaitMs = 100;
  t.ftpTimeoutMs = 5000;
  return t;
}

// Waits up to ms for cond, checking every few milliseconds.
inline bool WaitUntil(const std::function<bool()>& cond, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return cond();
}

class LogCollector {
 public:
  LogCollector() {
    SetLumoLogSink([this](const std::string& s) {
      std::lock_guard lock(lock_);
      lines_.push_back(s);
      if (getenv("LUMO_TEST_LOG")) std::fprintf(stderr, "log: %s\n", s.c_str());
    });
  }
  ~LogCollector() { SetLumoLogSink({}); }
  int Count(const std::string& part) const {
    std::lock_guard lock(lock_);
    int n = 0;
    for (const auto& l : lines_) n += l.find(part) != std::string::npos;
    return n;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

// A line-protocol client.
class LumoClient {
 public:
  explicit LumoClient(std::uint16_t port) { EXPECT_EQ(s_.Connect("127.0.0.1", port, 2000), 0); }
  void Send(const std::string& bytes) { EXPECT_TRUE(s_.SendAll(bytes.data(), bytes.size(), 1000)); }
  void Line(const std::string& line) { Send(line + "\r\n"); }
  // One reply line without its CR LF; "<none>" when none came in time.
  std::string Reply(std::uint32_t ms = 2000) {
    std::string text;
    char c;
    while (s_.RecvExact(&c, 1, ms) == 1) {
      text += c;
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        return text.substr(0, text.size() - 2);
    }
    return "<none>";
  }
  std::string Bytes(std::size_t n, std::uint32_t ms = 2000) {
    std::string b(n, '\0');
    b.resize(s_.RecvExact(b.data(), n, ms));
    return b;
  }
  // Up to n bytes: waits firstMs for the first, then restMs for each further piece.
  std::string BytesUpTo(std::size_t n, std::uint32_t firstMs, std::uint32_t restMs) {
    std::string b(n, '\0');
    std::size_t got = 0;
    ssize_t r = s_.Recv(b.data(), n, firstMs);
    while (r > 0) {
      got += static_cast<std::size_t>(r);
      if (got == n) break;
      r = s_.Recv(b.data() + got, n - got, restMs);
    }
    b.resize(got);
    return b;
  }
  // True when the server closed the connection within ms.
  bool Closed(std::uint32_t ms = 2000) {
    char c;
    const ssize_t r = s_.Recv(&c, 1, ms);
    return r == 0 || (r < 0 && r != -ETIMEDOUT);
  }
  TcpSocket& socket() { return s_; }

  // Runs a source test ("~~LUMOT..") and asks for its status ("~~LUMOC..") until it is set;
  // repeats the test until the status is `want` or time runs out. Returns the last status.
  std::string TestStatus(const std::string& test, const std::string& check,
                         const std::string& want, int ms = 3000) {
    std::string status;
    WaitUntil([&] {
      Line(test);
      if (Reply() != "OK") return true;
      WaitUntil([&] {
        Line(check);
        status = Reply();
        return !status.empty();
      }, 1000);
      return status == want;
    }, ms);
    return status;
  }

 private:
  TcpSocket s_;
};

// pyftpdlib on a free loopback port: user "lumo" may delete, user "keep" may not.
class FtpServer {
 public:
  explicit FtpServer(const std::string& root) {
    const std::string script = test::SourceDir() + "lumo/testdata/ftp_server.py";
    const std::string portFile = dir_.path() + "port";
    std::string out;
    test::RunCommand("/usr/bin/python3 '" + script + "' '" + root + "' '" + portFile +
                         "' >/dev/null 2>&1 & echo $!",
                     &out);
    pid_ = std::atoi(out.c_str());
    WaitUntil([&] { return std::filesystem::exists(portFile); }, 10000);
    port_ = static_cast<std::uint16_t>(std::atoi(test::ReadText(portFile).c_str()));
  }
  ~FtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      for (int i = 0; i < 200 && ::kill(pid_, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::uint16_t Port() const { return port_; }

 private:
  TempDir dir_;
  int pid_ = 0;
  std::uint16_t port_ = 0;
};

// A Lumo service of this process on a folder of its own, with the quick timings: its record is
// the defaults until a test changes it, and it listens on a port the system picks.
class RunningLumo {
 public:
  RunningLumo() { LumoCnfDefaults(record_, dir_.path()); }
  TLumoCnf& Record() { return record_; }
  const std::string& Dir() const { return dir_.path(); }
  // Saves the record and starts the service; whether it listens.
  bool Start() {
    record_.Port = 0;
    if (!SaveLumoCnf(dir_.path() + "Lumo1.K5P", record_)) return false;
    TLumoEngineOptions o;
    o.programDir = dir_.path();
    o.startupDir = dir_.path();
    o.timings = FastTimings();
    o.changeFolder = false;
    engine_ = std::make_unique<TLumoEngine>(ring_, o);
    if (engine_->Start() != 0) return false;
    return WaitUntil([&] { return engine_->ListenPort() != 0; });
  }
  std::uint16_t Port() const { return engine_ != nullptr ? engine_->ListenPort() : 0; }
  void Stop() { engine_.reset(); }

 private:
  TempDir dir_;
  TLumoCnf record_{};
  TLumoRing ring_;
  std::unique_ptr<TLumoEngine> engine_;
};

}  // namespace orv::test
