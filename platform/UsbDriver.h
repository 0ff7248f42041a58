#pragma once
// The USB driver under the K6 modules that the x86 variant reaches directly: the calls the
// modules' code relies on (list the devices, open one by its serial number, write, see what waits,
// read, the transfer settings), behind one small interface with two implementations: libftdi1,
// loaded at run time (platform/FtdiDriver.h), and a client of the simulated module program
// (platform/SimDriver.h).
//
// Results: Bind gives kDriverBound, kDriverMissing (the library does not load) or
// kDriverIncomplete (it loads but lacks an entry point; it is let go again). A handle is a small
// number >= 0; -1 is none. The calls on a handle that is not open fail (false). No call blocks
// longer than the handle's time-outs; none throws.
#include <cstdint>
#include <memory>
#include <string>

namespace orv {

inline constexpr std::int32_t kNoHandle = -1;

enum class TBindResult { Bound, Missing, Incomplete };

class TUsbDriver {
 public:
  virtual ~TUsbDriver() = default;

  [[nodiscard]] virtual TBindResult Bind() = 0;
  virtual void Unbind() = 0;
  virtual bool Bound() const = 0;

  // The devices present: their number, and each one's description and serial number by index.
  [[nodiscard]] virtual bool DeviceCount(std::uint32_t& count) = 0;
  [[nodiscard]] virtual bool Description(std::uint32_t index, std::string& text) = 0;
  [[nodiscard]] virtual bool Serial(std::uint32_t index, std::string& text) = 0;

  // Opens the device with this serial number for reading and writing, not shared: kNoHandle when
  // it is absent or already open.
  [[nodiscard]] virtual std::int32_t Open(const std::string& serial) = 0;
  virtual void Close(std::int32_t handle) = 0;
  // written: the bytes taken; true when the call itself worked (a short write is still true).
  [[nodiscard]] virtual bool Write(std::int32_t handle, const std::uint8_t* data, std::uint32_t len,
                                   std::uint32_t& written) = 0;
  // The bytes waiting to be read.
  [[nodiscard]] virtual bool Status(std::int32_t handle, std::uint32_t& waiting) = 0;
  [[nodiscard]] virtual bool Read(std::int32_t handle, std::uint8_t* data, std::uint32_t len,
                                  std::uint32_t& got) = 0;
  virtual bool SetTimeouts(std::int32_t handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
  virtual bool SetUsbParameters(std::int32_t handle, std::uint32_t inBytes, std::uint32_t outBytes) = 0;
  virtual bool SetLatencyTimer(std::int32_t handle, std::uint8_t ms) = 0;
  virtual bool SetResetPipeRetryCount(std::int32_t handle, std::uint32_t count) = 0;
  // RTS/CTS handshake.
  virtual bool SetFlowControl(std::int32_t handle) = 0;
};

}  // namespace orv
