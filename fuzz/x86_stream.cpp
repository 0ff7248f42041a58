// A USB module's stream as it may come: byte 0 picks the kind ('N', 'P', 'O', 'V') and the card
// port switches, byte 1 the module, byte 2 the size of the reads; the rest is what the module
// sends. Every frame cut goes to the handlers, which must take any frame without reading outside
// it; no ring may hold more than its size.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "x86/UUsbModules.h"

namespace {

// No device: every frame a handler sends fails, as on a module that went away.
class NoDevice final : public orv::TUsbDriver {
 public:
  orv::TBindResult Bind() override { return orv::TBindResult::Missing; }
  void Unbind() override {}
  bool Bound() const override { return false; }
  bool DeviceCount(std::uint32_t&) override { return false; }
  bool Description(std::uint32_t, std::string&) override { return false; }
  bool Serial(std::uint32_t, std::string&) override { return false; }
  std::int32_t Open(const std::string&) override { return orv::kNoHandle; }
  void Close(std::int32_t) override {}
  bool Write(std::int32_t, const std::uint8_t*, std::uint32_t, std::uint32_t&) override { return false; }
  bool Status(std::int32_t, std::uint32_t&) override { return false; }
  bool Read(std::int32_t, std::uint8_t*, std::uint32_t, std::uint32_t&) override { return false; }
  bool SetTimeouts(std::int32_t, std::uint32_t, std::uint32_t) override { return false; }
  bool SetUsbParameters(std::int32_t, std::uint32_t, std::uint32_t) override { return false; }
  bool SetLatencyTimer(std::int32_t, std::uint8_t) override { return false; }
  bool SetResetPipeRetryCount(std::int32_t, std::uint32_t) override { return false; }
  bool SetFlowControl(std::int32_t) override { return false; }
};

orv::x86::TUsbEngine& Engine() {
  static orv::x86::TUsbEngine* engine = [] {
    auto* e = new orv::x86::TUsbEngine(std::make_unique<NoDevice>());
    e->OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
    return e;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static constexpr std::uint8_t kKinds[] = {'N', 'P', 'O', 'V'};
  const std::uint8_t kind = kKinds[data[0] & 3];
  const std::uint8_t ports = static_cast<std::uint8_t>(data[0] >> 4);
  const std::uint8_t module = static_cast<std::uint8_t>(data[1] % 8 + 1);
  const std::size_t piece = data[2] ? data[2] : 1;
  orv::x86::TUsbReceiver rx;
  rx.Configure(kind, static_cast<std::uint16_t>((module - 1) * 32), ports);
  orv::x86::TUsbEngine& engine = Engine();
  for (std::size_t at = 3; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    rx.Demultiplex(data + at, n);
    rx.Cut(0, [&](std::uint8_t ring, std::uint16_t channel, std::span<const std::uint8_t> frame) {
      if (frame.size() < 3 || frame[0] != orv::x86::kSync) std::abort();
      if (channel && (channel < (module - 1) * 32 + 1 || channel > module * 32)) std::abort();
      engine.HandleFrame(nullptr, module, ring, channel, frame);
    });
    for (int r = 1; r <= 5; ++r)
      if (rx.RingCount(r) > orv::x86::kFrameRingBytes) std::abort();
  }
  return 0;
}
