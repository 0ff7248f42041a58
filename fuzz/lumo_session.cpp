// A whole line-protocol session over the bytes of one input: requests, lengths and records.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lumo/ULumoEngine.h"
#include "lumo/ULumoLog.h"

namespace {

// Plays the client's side from a borrowed buffer, which must outlive the connection. The read
// position never passes the size, so the unsigned difference between them can't wrap.
class MemoryConn final : public orv::ILumoConn {
 public:
  MemoryConn(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  // Ignores the timeout and answers at once: 1 while bytes remain, 0 after the last.
  int WaitReadable(std::uint32_t) override { return pos_ < n_ ? 1 : 0; }
  ssize_t PeekNow(void* buf, std::size_t len) override {
    const std::size_t k = std::min(len, n_ - pos_);
    if (k) std::memcpy(buf, d_ + pos_, k);
    return static_cast<ssize_t>(k);
  }
  ssize_t RecvNow(void* buf, std::size_t len) override {
    const ssize_t k = PeekNow(buf, len);
    // The cast is sound because PeekNow returns a copied count, never a negative error. At the end
    // it gives 0 and the position stays put.
    pos_ += static_cast<std::size_t>(k);
    return k;
  }
  bool Send(const void*, std::size_t len) override { return len > 0; }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/lumo_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl);
    orv::SetLumoLogSink([](const std::string&) {});
    // Static because the exit handler captures nothing. It stays empty when mkdtemp fails, so the
    // fallback /tmp is never removed.
    static std::string made = d ? d : "";
    std::atexit([] {
      if (!made.empty()) std::filesystem::remove_all(made);
    });
    return std::string(d ? d : "/tmp") + "/";
  }();
  // Shared by all inputs of the process, so ring contents can carry over between runs.
  static orv::TLumoRing ring(4096);
  orv::TLumoEngineOptions o;
  o.programDir = dir;
  o.startupDir = dir;
  o.changeFolder = false;
  o.timings.sessionIdleMs = 0;
  o.timings.lineWaitMs = 0;
  o.timings.checkWaitMs = 0;  // no service thread fills a test status here
  orv::TLumoEngine engine(ring, o);
  const char fill[] = "0123456789abcdef";
  (void)ring.Write(fill, sizeof(fill));
  MemoryConn conn(data, size);
  engine.RunSession(conn, "127.0.0.1");
  return 0;
}
