// What a K5 recorder or a PC modem sends back over the serial line: the modem's answers to the
// probe, reset, set-up and dial lines, and the reply frames of the recorder's commands over the
// cable and over a dialled modem link. A pseudo-terminal stands in for the port; each request the
// link sends is answered with the next piece of the input. None may read outside its input,
// write outside its buffers, or wait without end (time passes on the manual clock whenever the
// link waits and nothing is there).
//
// Input: the operation, its argument, then pieces of a length byte and that many bytes.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UTypy.h"
#include "k5/UK5Command.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "tests/support/TestSupport.h"

using namespace orv;

namespace {

constexpr std::uint8_t kInst = 1;
constexpr std::uint8_t kPort = 3;

struct Peer {
  int master = -1;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  bool fed = false;  // a piece was written and may not have reached the port yet

  // Writes the next piece: a length byte, then up to that many bytes.
  void FeedNext() {
    if (pos >= size) return;
    std::size_t n = data[pos++];
    n = std::min(n, size - pos);
    if (n > 0 && ::write(master, data + pos, n) > 0) fed = true;
    pos += n;
  }
};

Peer g_peer;

test::ManualClock& Clock() {
  static test::ManualClock clock;
  return clock;
}

// The link's waits: take what it sent (a request is answered with the next piece), then report
// what its port holds. A piece just written is given a moment to cross the pseudo-terminal.
int Wait(int fd, std::uint32_t ms) {
  char sink[512];
  bool asked = false;
  while (::read(g_peer.master, sink, sizeof sink) > 0) asked = true;
  if (asked) g_peer.FeedNext();
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, g_peer.fed ? 20 : 0) > 0 && (p.revents & POLLIN) != 0) {
      g_peer.fed = false;
      return 1;
    }
  }
  g_peer.fed = false;
  Clock().Advance(ms == 0 ? 1 : ms);
  return 0;
}

std::string Setup() {
  char tmpl[] = "/tmp/orv_fuzz_k5serial_XXXXXX";
  const char* d = mkdtemp(tmpl);
  if (!d) std::abort();
  static std::string made = d;
  std::atexit([] { std::filesystem::remove_all(made); });
  (void)Clock();
  // The data folder (where ports.map is looked for) without leaving the working folder, where
  // libFuzzer reads its inputs.
  const std::filesystem::path cwd = std::filesystem::current_path();
  (void)LoadWorkFolderFrom(made);
  std::filesystem::current_path(cwd);
  InitK5InstanceStates();
  SetLinkWaitHook(Wait);
  return made + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = Setup();
  if (size < 2) return 0;
  const std::uint8_t op = data[0] % 8;
  const std::uint8_t arg = data[1];

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
  const std::string map = "3=" + std::string(::ptsname(master)) + "\n";
  {
    const int fd = ::open((folder + "ports.map").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, map.data(), map.size()) != static_cast<ssize_t>(map.size()))
      std::abort();
    ::close(fd);
  }
  g_peer = Peer{master, data + 2, size - 2, 0, false};

  const bool modem = op >= 6 || (op >= 2 && (arg & 0x80) != 0);
  (void)UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
    r.ComNr = kPort;
    r.LinkKind = modem ? kLinkPcModem : kLinkSerial;
    r.PcModemReset.SetRaw("ATZ");
    r.PcModemInit.SetRaw("ATE0V1");
    r.PcModemAnswer.SetRaw("ATS0=1");
    r.PcModemDial.SetRaw("ATDT");
    r.RemoteModemNumber.SetRaw("0221234567");
  });

  std::vector<std::uint8_t> image(kK5BlockCount * kK5BlockSize);
  std::uint8_t buf[kK5IdentitySize] = {};
  switch (op) {
    case 0: (void)K5ModemDial(kInst); break;
    case 1: {
      std::string answer;
      (void)K5ModemExchange(kInst, "ATI1", &answer, arg, 1000, true);
      if (answer.size() > arg) __builtin_trap();
      break;
    }
    case 2: (void)K5ReadConfig(kInst, image.data(), arg % kK5BlockCount); break;
    case 3: {
      K5BufferState state;
      (void)K5ReadBufferState(kInst, state);
      break;
    }
    case 4: (void)K5ReadIdentity(kInst, buf); break;
    case 5: (void)K5ReadEvent(kInst, arg, buf); break;
    case 6: (void)K5ReadStatus(kInst, buf); break;
    default: (void)K5ModemCommand(kInst, arg % 3); break;
  }
  K5CloseLinks(kInst);
  ::close(master);
  return 0;
}
