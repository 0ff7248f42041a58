#pragma once
// The driver of real modules: libftdi1, loaded at run time (dlopen), so a machine without it takes
// the missing-library path instead of failing to start. Devices are those with one of the vendor
// and product ids of the settings; opening is by serial number and takes the device for this
// process alone; no baud rate is set (the modules' USB interface has none). A library that loads
// but lacks an entry point the driver needs is let go again (Bind gives Incomplete).
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/UsbDriver.h"

namespace orv {

inline constexpr char kFtdiLibrary[] = "libftdi1.so.2";

class TFtdiDriver final : public TUsbDriver {
 public:
  // library: the shared object to load (tests give another).
  TFtdiDriver(std::vector<std::pair<std::uint16_t, std::uint16_t>> ids, std::string library = kFtdiLibrary);
  ~TFtdiDriver() override;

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
  bool SetTimeouts(std::int32_t handle, std::uint32_t readMs, std::uint32_t writeMs) override;
  bool SetUsbParameters(std::int32_t handle, std::uint32_t inBytes, std::uint32_t outBytes) override;
  bool SetLatencyTimer(std::int32_t handle, std::uint8_t ms) override;
  bool SetResetPipeRetryCount(std::int32_t handle, std::uint32_t count) override;
  bool SetFlowControl(std::int32_t handle) override;

  // The entry points the driver needs, in the order they are looked up.
  static const std::vector<const char*>& EntryPoints();

 private:
  struct Api;
  struct Device;
  Device* Find(std::int32_t handle);

  std::vector<std::pair<std::uint16_t, std::uint16_t>> ids_;
  std::string library_;
  void* lib_ = nullptr;
  std::unique_ptr<Api> api_;
  std::mutex lock_;  // the handle table
  std::map<std::int32_t, std::unique_ptr<Device>> devices_;
  std::int32_t next_ = 0;
  std::vector<std::pair<std::string, std::string>> list_;  // description, serial
};

}  // namespace orv
