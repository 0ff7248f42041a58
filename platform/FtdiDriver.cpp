/*
 * Loads libftdi1 at run time and calls it through a table of function pointers that Bind fills;
 * listing and opening fail until then. DeviceCount takes a snapshot of the bus, which Description
 * and Serial read by index. Open turns a serial number into a handle, and the transfer and
 * settings calls look that handle up with Find. Received bytes go through a buffer per device:
 * Status fills it from the chip and Read only drains it, so new data shows up only after a Status
 * call.
 */
#include "platform/FtdiDriver.h"

#include <dlfcn.h>
#include <libftdi1/ftdi.h>

#include <algorithm>
#include <cstring>

namespace orv {

// decltype takes the signatures from the header without using the functions, so the program needs
// no link to the library.
struct TFtdiDriver::Api {
  decltype(&ftdi_new) newContext;
  decltype(&ftdi_free) freeContext;
  decltype(&ftdi_usb_find_all) findAll;
  decltype(&ftdi_list_free) listFree;
  decltype(&ftdi_usb_get_strings) getStrings;
  decltype(&ftdi_usb_open_dev) openDev;
  decltype(&ftdi_usb_close) close;
  decltype(&ftdi_write_data) write;
  decltype(&ftdi_read_data) read;
  decltype(&ftdi_set_latency_timer) latency;
  decltype(&ftdi_read_data_set_chunksize) readChunk;
  decltype(&ftdi_write_data_set_chunksize) writeChunk;
  decltype(&ftdi_setflowctrl) flow;
};

struct TFtdiDriver::Device {
  // Owned, but not freed by a destructor: whoever drops a Device must close and free this through
  // the Api first.
  ftdi_context* ctx = nullptr;
  std::string serial;
  std::vector<std::uint8_t> pending;  // read from the chip, not yet taken
};

namespace {
constexpr std::size_t kStringMax = 128;
constexpr std::size_t kPendingMax = 65536;
}  // namespace

// Bind assigns the addresses by position, so this order must match its take calls exactly.
const std::vector<const char*>& TFtdiDriver::EntryPoints() {
  static const std::vector<const char*> names{
      "ftdi_new",        "ftdi_free",          "ftdi_usb_find_all",           "ftdi_list_free",
      "ftdi_usb_get_strings", "ftdi_usb_open_dev", "ftdi_usb_close",          "ftdi_write_data",
      "ftdi_read_data",  "ftdi_set_latency_timer", "ftdi_read_data_set_chunksize",
      "ftdi_write_data_set_chunksize", "ftdi_setflowctrl"};
  return names;
}

TFtdiDriver::TFtdiDriver(std::vector<std::pair<std::uint16_t, std::uint16_t>> ids, std::string library)
    : ids_(std::move(ids)), library_(std::move(library)) {}

TFtdiDriver::~TFtdiDriver() { Unbind(); }

// Nothing is stored until every name is found, so a failed Bind leaves the driver unbound and can
// be tried again.
TBindResult TFtdiDriver::Bind() {
  if (lib_) return TBindResult::Bound;
  // RTLD_NOW resolves the library's own symbols here, so one that cannot be satisfied gives
  // Missing instead of failing in a later call.
  void* lib = ::dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return TBindResult::Missing;
  std::vector<void*> entries;
  for (const char* name : EntryPoints()) {
    void* e = ::dlsym(lib, name);
    if (!e) {
      ::dlclose(lib);
      return TBindResult::Incomplete;
    }
    entries.push_back(e);
  }
  auto api = std::make_unique<Api>();
  std::size_t i = 0;
  // Casts the next address to the field's own pointer type: entries[0] goes to newContext,
  // entries[12] to flow.
  auto take = [&](auto& field) { field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(entries[i++]); };
  take(api->newContext);
  take(api->freeContext);
  take(api->findAll);
  take(api->listFree);
  take(api->getStrings);
  take(api->openDev);
  take(api->close);
  take(api->write);
  take(api->read);
  take(api->latency);
  take(api->readChunk);
  take(api->writeChunk);
  take(api->flow);
  api_ = std::move(api);
  lib_ = lib;
  return TBindResult::Bound;
}

void TFtdiDriver::Unbind() {
  {
    std::lock_guard l(lock_);
    // Devices must go before dlclose, as the calls that close them live in the library.
    for (auto& [h, d] : devices_) {
      (void)api_->close(d->ctx);
      api_->freeContext(d->ctx);
    }
    devices_.clear();
  }
  if (lib_) ::dlclose(lib_);
  lib_ = nullptr;
  api_.reset();
}

bool TFtdiDriver::Bound() const { return lib_ != nullptr; }

// False after a failed search still sets count, to the devices found under the ids before it;
// without a library count is untouched.
bool TFtdiDriver::DeviceCount(std::uint32_t& count) {
  if (!lib_) return false;
  list_.clear();
  ftdi_context* ctx = api_->newContext();
  if (!ctx) return false;
  bool ok = true;
  for (const auto& [vid, pid] : ids_) {
    ftdi_device_list* devs = nullptr;
    const int n = api_->findAll(ctx, &devs, vid, pid);
    if (n < 0) {
      ok = false;
      break;
    }
    for (ftdi_device_list* d = devs; d; d = d->next) {
      char manufacturer[kStringMax] = {}, description[kStringMax] = {}, serial[kStringMax] = {};
      // A device whose strings cannot be read is left out and leaves no gap: if the second of
      // three fails, the third gets index 1.
      if (api_->getStrings(ctx, d->dev, manufacturer, kStringMax, description, kStringMax, serial, kStringMax) < 0)
        continue;
      list_.emplace_back(description, serial);
    }
    api_->listFree(&devs);
  }
  api_->freeContext(ctx);
  count = static_cast<std::uint32_t>(list_.size());
  return ok;
}

// The index refers to the last DeviceCount; text is unchanged when it is out of range.
bool TFtdiDriver::Description(std::uint32_t index, std::string& text) {
  if (index >= list_.size()) return false;
  text = list_[index].first;
  return true;
}

bool TFtdiDriver::Serial(std::uint32_t index, std::string& text) {
  if (index >= list_.size()) return false;
  text = list_[index].second;
  return true;
}

std::int32_t TFtdiDriver::Open(const std::string& serial) {
  if (!lib_) return kNoHandle;
  {
    std::lock_guard l(lock_);
    for (const auto& [h, d] : devices_)
      if (d->serial == serial) return kNoHandle;  // not shared
  }
  ftdi_context* ctx = api_->newContext();
  if (!ctx) return kNoHandle;
  // The search has a context of its own, freed whatever the outcome; ctx lives on with the opened
  // device.
  ftdi_context* probe = api_->newContext();
  bool opened = false;
  for (const auto& [vid, pid] : ids_) {
    ftdi_device_list* devs = nullptr;
    // Unlike in DeviceCount, a failed search under one id does not end the loop; the next id is
    // still tried.
    if (!probe || api_->findAll(probe, &devs, vid, pid) < 0) continue;
    for (ftdi_device_list* d = devs; d && !opened; d = d->next) {
      char manufacturer[kStringMax] = {}, description[kStringMax] = {}, number[kStringMax] = {};
      if (api_->getStrings(probe, d->dev, manufacturer, kStringMax, description, kStringMax, number, kStringMax) < 0)
        continue;
      if (serial == number) opened = api_->openDev(ctx, d->dev) == 0;
    }
    // Freed only after openDev, which takes its device from this list.
    api_->listFree(&devs);
    if (opened) break;
  }
  if (probe) api_->freeContext(probe);
  if (!opened) {
    api_->freeContext(ctx);
    return kNoHandle;
  }
  auto dev = std::make_unique<Device>();
  dev->ctx = ctx;
  dev->serial = serial;
  std::lock_guard l(lock_);
  // Handles count up and are not reused, even after Unbind, so an old one finds nothing instead of
  // another device.
  const std::int32_t h = next_++;
  devices_[h] = std::move(dev);
  return h;
}

// The lock covers the lookup alone. The table keeps ownership, and the pointer is good until Close
// or Unbind drops the entry.
TFtdiDriver::Device* TFtdiDriver::Find(std::int32_t handle) {
  std::lock_guard l(lock_);
  auto it = devices_.find(handle);
  return it == devices_.end() ? nullptr : it->second.get();
}

void TFtdiDriver::Close(std::int32_t handle) {
  std::unique_ptr<Device> dev;
  {
    std::lock_guard l(lock_);
    auto it = devices_.find(handle);
    if (it == devices_.end()) return;
    // Taken out of the table under the lock but closed after it, so the USB call does not hold up
    // other lookups.
    dev = std::move(it->second);
    devices_.erase(it);
  }
  (void)api_->close(dev->ctx);
  api_->freeContext(dev->ctx);
}

// True can come with written below len; the caller has to send the rest.
bool TFtdiDriver::Write(std::int32_t handle, const std::uint8_t* data, std::uint32_t len, std::uint32_t& written) {
  written = 0;
  Device* d = Find(handle);
  if (!d) return false;
  const int n = api_->write(d->ctx, data, static_cast<int>(len));
  if (n < 0) return false;
  written = static_cast<std::uint32_t>(n);
  return true;
}

bool TFtdiDriver::Status(std::int32_t handle, std::uint32_t& waiting) {
  Device* d = Find(handle);
  if (!d) return false;
  // The chip has no "bytes waiting" query: what it holds is read ahead and kept, as much as the
  // 64 KB the service pass takes at once, so a pass is never held to a smaller piece of a stream.
  const std::size_t held = d->pending.size();
  // With 100 bytes held, the buffer grows to 65536, up to 65436 are read behind them, and it
  // shrinks to what arrived. A full buffer skips the chip altogether.
  if (held < kPendingMax) {
    d->pending.resize(kPendingMax);
    const int n = api_->read(d->ctx, d->pending.data() + held, static_cast<int>(kPendingMax - held));
    // An error counts as zero bytes, so those already held survive and Read can still take them.
    d->pending.resize(held + static_cast<std::size_t>(std::max(n, 0)));
    if (n < 0) return false;
  }
  waiting = static_cast<std::uint32_t>(d->pending.size());
  return true;
}

// Never touches the chip: an empty buffer gives true with got 0, and only an unknown handle gives
// false.
bool TFtdiDriver::Read(std::int32_t handle, std::uint8_t* data, std::uint32_t len, std::uint32_t& got) {
  Device* d = Find(handle);
  got = 0;
  if (!d) return false;
  const std::size_t n = std::min<std::size_t>(len, d->pending.size());
  std::memcpy(data, d->pending.data(), n);
  d->pending.erase(d->pending.begin(), d->pending.begin() + static_cast<long>(n));
  got = static_cast<std::uint32_t>(n);
  return true;
}

bool TFtdiDriver::SetTimeouts(std::int32_t handle, std::uint32_t readMs, std::uint32_t writeMs) {
  Device* d = Find(handle);
  if (!d) return false;
  // Plain fields of the context, in milliseconds, which libftdi uses for its later transfers.
  d->ctx->usb_read_timeout = static_cast<int>(readMs);
  d->ctx->usb_write_timeout = static_cast<int>(writeMs);
  return true;
}

bool TFtdiDriver::SetUsbParameters(std::int32_t handle, std::uint32_t inBytes, std::uint32_t outBytes) {
  Device* d = Find(handle);
  // Stops at the first failure, so the write size stays as it was when the read size is refused.
  return d && api_->readChunk(d->ctx, inBytes) == 0 && api_->writeChunk(d->ctx, outBytes) == 0;
}

bool TFtdiDriver::SetLatencyTimer(std::int32_t handle, std::uint8_t ms) {
  Device* d = Find(handle);
  return d && api_->latency(d->ctx, ms) == 0;
}

bool TFtdiDriver::SetResetPipeRetryCount(std::int32_t handle, std::uint32_t) {
  // libusb retries a stalled pipe itself; there is nothing to set.
  return Find(handle) != nullptr;
}

bool TFtdiDriver::SetFlowControl(std::int32_t handle) {
  Device* d = Find(handle);
  return d && api_->flow(d->ctx, SIO_RTS_CTS_HS) == 0;
}

}  // namespace orv
