#pragma once
// The driver of the simulated modules: a client of the simulated module program (tests/peers'
// K6UsbSim) over a Unix socket, one request and its answer at a time. Bind connects; a socket that
// nobody serves is a missing library. Chosen by the setting "Device=sim".
//
// The exchange: a request is a head of 9 bytes (the operation, the handle, the body's length) and
// the body; its answer a head of 8 bytes (the status, the body's length) and the body. Numbers are
// 32-bit little-endian. The operations and what their bodies and statuses hold are those of the
// driver's calls below (kSim* in SimDriver.cpp); a status below 0 is a failed call.
#include <mutex>
#include <string>
#include <vector>

#include "platform/Socket.h"
#include "platform/UsbDriver.h"

namespace orv {

class TSimDriver final : public TUsbDriver {
 public:
  explicit TSimDriver(std::string socketPath) : path_(std::move(socketPath)) {}
  ~TSimDriver() override { Unbind(); }

  TBindResult Bind() override;
  void Unbind() override;
  bool Bound() const override;
  bool DeviceCount(std::uint32_t& count) override;
  bool Description(std::uint32_t index, std::string& text) override;
  bool Serial(std::uint32_t index, std::string& text) override;
  std::int32_t Open(const std::string& serial) override;
  void Close(std::int32_t handle) override;
  bool Write(std::int32_t handle, const std::uint8_t* data, std::uint32_t len, std::uint32_t& written) override;
  bool Status(std::int32_t handle, std::uint32_t& waiting) override;
  bool Read(std::int32_t handle, std::uint8_t* data, std::uint32_t len, std::uint32_t& got) override;
  bool SetTimeouts(std::int32_t handle, std::uint32_t, std::uint32_t) override { return Setting(handle); }
  bool SetUsbParameters(std::int32_t handle, std::uint32_t, std::uint32_t) override { return Setting(handle); }
  bool SetLatencyTimer(std::int32_t handle, std::uint8_t) override { return Setting(handle); }
  bool SetResetPipeRetryCount(std::int32_t handle, std::uint32_t) override { return Setting(handle); }
  bool SetFlowControl(std::int32_t handle) override { return Setting(handle); }

 private:
  // One exchange; false when the program went away or answered beyond the limits (the connection
  // is dropped then).
  bool Call(std::uint8_t op, std::int32_t handle, const std::vector<std::uint8_t>& body,
            std::int32_t& status, std::vector<std::uint8_t>* out);
  bool Setting(std::int32_t handle);

  std::string path_;
  mutable std::mutex lock_;
  TcpSocket socket_;
  std::vector<std::pair<std::string, std::string>> devices_;  // description, serial
};

}  // namespace orv
