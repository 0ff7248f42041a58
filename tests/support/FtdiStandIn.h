#pragma once
// A stand-in for libftdi1: the shared object tests/plugins/FtdiStandIn.cpp has the entry points
// the x86 variant's driver looks up, over a bus of devices the test describes in a world of its
// own (FtdiStandInWorld). The driver loads the stand-in as it loads the real library (dlopen of a
// path); the test then attaches its world to the loaded library (FtdiStandInAttachment) without
// keeping it loaded itself, so the driver's dlclose really unloads it, and the stand-in notes in
// the world what was still going on at that moment.
//
// A device holds the bytes it sends and keeps those written to it, or has a simulated module
// behind it (onWrite, onRead). A gate holds every call of the entry points the test names until
// the test opens it: a driver call that blocks, as one inside libusb does.
//
// Every field of the world is read and written under its lock (With, WaitFor).
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orv::test {

struct FtdiStandInDevice {
  std::uint16_t vendor = 0x0403;
  std::uint16_t product = 0x6001;
  std::string description = "K6 Digital Record";
  std::string serial;
  // False: gone from the bus; it is no longer listed and every call on it fails.
  bool present = true;
  // The bytes the device sends (taken by the reads) and those written to it.
  std::deque<std::uint8_t> toHost;
  std::vector<std::uint8_t> fromHost;
  // A simulated module behind the device, in place of the two queues.
  std::function<void(const std::uint8_t*, std::size_t)> onWrite;
  std::function<std::size_t(std::uint8_t*, std::size_t)> onRead;
  // A write takes at most this many bytes; -1: all.
  int writeLimit = -1;
  // What the driver set; -1: nothing.
  int latency = -1;
  int readChunk = -1;
  int writeChunk = -1;
  int flow = -1;
  bool open = false;
};

struct FtdiStandInWorld {
  std::mutex lock;
  std::condition_variable changed;
  // Deque: a device's address is its libusb device pointer and stays put as devices are added.
  std::deque<FtdiStandInDevice> devices;
  // The device each open context is on.
  std::map<const void*, FtdiStandInDevice*> opened;
  // Calls of each entry point, and of ftdi_read_data the bytes asked for at most in one call.
  std::map<std::string, int> calls;
  int largestRead = 0;
  // Contexts made and not yet freed; calls in progress; calls waiting at the gate.
  int contexts = 0;
  int inside = 0;
  int held = 0;
  // The entry points the gate holds, while it is closed.
  std::set<std::string> gated;
  bool gateOpen = true;
  // Set when the library is unloaded, with what was still going on then.
  bool unloaded = false;
  int insideAtUnload = 0;
  int contextsAtUnload = 0;

  template <class F>
  auto With(F f) {
    std::lock_guard l(lock);
    return f(*this);
  }
  // Waits (up to a bound that only a fault reaches) until pred holds under the lock.
  template <class P>
  bool WaitFor(P pred, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    std::unique_lock l(lock);
    return changed.wait_for(l, bound, [&] { return pred(*this); });
  }
  void CloseGate(std::set<std::string> entries) {
    std::lock_guard l(lock);
    gated = std::move(entries);
    gateOpen = false;
  }
  void OpenGate() {
    std::lock_guard l(lock);
    gateOpen = true;
    changed.notify_all();
  }
};

inline constexpr char kFtdiStandInAttach[] = "orv_ftdi_stand_in_attach";
using FtdiStandInAttachFn = void (*)(FtdiStandInWorld*);

// Attaches a world to the stand-in at path if it is loaded, for the life of this object; the
// stand-in is left as loaded as it was. ok(): it was loaded and took the world.
class FtdiStandInAttachment {
 public:
  FtdiStandInAttachment(std::string path, FtdiStandInWorld& world) : path_(std::move(path)) {
    ok_ = Attach(&world);
  }
  ~FtdiStandInAttachment() { (void)Attach(nullptr); }
  FtdiStandInAttachment(const FtdiStandInAttachment&) = delete;
  FtdiStandInAttachment& operator=(const FtdiStandInAttachment&) = delete;
  bool ok() const { return ok_; }

 private:
  bool Attach(FtdiStandInWorld* world) {
    void* lib = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return false;
    const auto attach = reinterpret_cast<FtdiStandInAttachFn>(::dlsym(lib, kFtdiStandInAttach));
    if (attach) attach(world);
    ::dlclose(lib);
    return attach != nullptr;
  }

  std::string path_;
  bool ok_ = false;
};

}  // namespace orv::test
