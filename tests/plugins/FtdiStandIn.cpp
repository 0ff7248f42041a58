// Stands in for libftdi1 with the entry points the x86 variant's driver needs, over the bus of the
// world a test attaches (tests/support/FtdiStandIn.h). Without a world the bus is empty. Every
// call holds the world's lock for its whole length, except while it waits at the gate.
#include <libftdi1/ftdi.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "tests/support/FtdiStandIn.h"

namespace {

using orv::test::FtdiStandInDevice;
using orv::test::FtdiStandInWorld;

std::atomic<FtdiStandInWorld*> gWorld{nullptr};

// What a libusb call gives when the device has gone (LIBUSB_ERROR_NO_DEVICE), and libftdi's
// results for a failed open and a failed transfer.
constexpr int kNoDevice = -4;
constexpr int kOpenFailed = -8;
constexpr int kTransferFailed = -1;

FtdiStandInDevice* DeviceOf(libusb_device* dev) { return reinterpret_cast<FtdiStandInDevice*>(dev); }
libusb_device* UsbOf(FtdiStandInDevice* d) { return reinterpret_cast<libusb_device*>(d); }

// One call of an entry point: counted, held at the gate when it is named there, and known to be
// in progress until it returns. Without a world it does nothing and the call sees an empty bus.
class Call {
 public:
  explicit Call(const char* name) : world_(gWorld.load()) {
    if (!world_) return;
    lock_ = std::unique_lock(world_->lock);
    ++world_->calls[name];
    ++world_->inside;
    if (world_->gated.count(name) && !world_->gateOpen) {
      ++world_->held;
      world_->changed.notify_all();
      world_->changed.wait(lock_, [this] { return world_->gateOpen; });
      --world_->held;
    }
  }
  ~Call() {
    if (!world_) return;
    --world_->inside;
    world_->changed.notify_all();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  FtdiStandInWorld* world() const { return world_; }
  FtdiStandInDevice* Open(const ftdi_context* ctx) const {
    if (!world_) return nullptr;
    auto it = world_->opened.find(ctx);
    return it == world_->opened.end() ? nullptr : it->second;
  }

 private:
  FtdiStandInWorld* world_;
  std::unique_lock<std::mutex> lock_;
};

void CopyText(const std::string& text, char* out, int len) {
  if (!out || len <= 0) return;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(len - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The unload: what was still going on is noted, and a call still held is let out and waited for,
// so that the test reports the fault instead of running into code that is gone.
__attribute__((destructor)) void Unloaded() {
  FtdiStandInWorld* w = gWorld.exchange(nullptr);
  if (!w) return;
  std::unique_lock l(w->lock);
  w->unloaded = true;
  w->insideAtUnload = w->inside;
  w->contextsAtUnload = w->contexts;
  w->gateOpen = true;
  w->changed.notify_all();
  w->changed.wait(l, [w] { return w->inside == 0; });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void orv_ftdi_stand_in_attach(FtdiStandInWorld* world) {
  gWorld.store(world);
}

ftdi_context* ftdi_new() {
  Call c("ftdi_new");
  if (c.world()) ++c.world()->contexts;
  return new ftdi_context{};
}

void ftdi_free(ftdi_context* ctx) {
  Call c("ftdi_free");
  if (!ctx) return;
  if (c.world()) {
    --c.world()->contexts;
    c.world()->opened.erase(ctx);
  }
  delete ctx;
}

int ftdi_usb_find_all(ftdi_context*, ftdi_device_list** devlist, int vendor, int product) {
  Call c("ftdi_usb_find_all");
  *devlist = nullptr;
  if (!c.world()) return 0;
  int n = 0;
  ftdi_device_list** tail = devlist;
  for (FtdiStandInDevice& d : c.world()->devices) {
    if (!d.present || d.vendor != vendor || d.product != product) continue;
    *tail = new ftdi_device_list{nullptr, UsbOf(&d)};
    tail = &(*tail)->next;
    ++n;
  }
  return n;
}

void ftdi_list_free(ftdi_device_list** devlist) {
  Call c("ftdi_list_free");
  for (ftdi_device_list* d = *devlist; d;) {
    ftdi_device_list* next = d->next;
    delete d;
    d = next;
  }
  *devlist = nullptr;
}

int ftdi_usb_get_strings(ftdi_context*, libusb_device* dev, char* manufacturer, int mnf_len, char* description,
                         int desc_len, char* serial, int serial_len) {
  Call c("ftdi_usb_get_strings");
  FtdiStandInDevice* d = DeviceOf(dev);
  if (!c.world() || !d->present) return kNoDevice;
  CopyText("FTDI", manufacturer, mnf_len);
  CopyText(d->description, description, desc_len);
  CopyText(d->serial, serial, serial_len);
  return 0;
}

int ftdi_usb_open_dev(ftdi_context* ctx, libusb_device* dev) {
  Call c("ftdi_usb_open_dev");
  FtdiStandInDevice* d = DeviceOf(dev);
  if (!c.world() || !d->present || d->open) return kOpenFailed;
  d->open = true;
  c.world()->opened[ctx] = d;
  return 0;
}

int ftdi_usb_close(ftdi_context* ctx) {
  Call c("ftdi_usb_close");
  FtdiStandInDevice* d = c.Open(ctx);
  if (!d) return kNoDevice;
  d->open = false;
  c.world()->opened.erase(ctx);
  return d->present ? 0 : kNoDevice;
}

int ftdi_write_data(ftdi_context* ctx, const unsigned char* buf, int size) {
  Call c("ftdi_write_data");
  FtdiStandInDevice* d = c.Open(ctx);
  if (!d || !d->present || size < 0) return kTransferFailed;
  const int n = d->writeLimit >= 0 ? std::min(size, d->writeLimit) : size;
  if (d->onWrite)
    d->onWrite(buf, static_cast<std::size_t>(n));
  else
    d->fromHost.insert(d->fromHost.end(), buf, buf + n);
  return n;
}

int ftdi_read_data(ftdi_context* ctx, unsigned char* buf, int size) {
  Call c("ftdi_read_data");
  FtdiStandInDevice* d = c.Open(ctx);
  if (!d || !d->present || size < 0) return kTransferFailed;
  c.world()->largestRead = std::max(c.world()->largestRead, size);
  if (d->onRead) return static_cast<int>(d->onRead(buf, static_cast<std::size_t>(size)));
  const int n = static_cast<int>(std::min(d->toHost.size(), static_cast<std::size_t>(size)));
  std::copy_n(d->toHost.begin(), n, buf);
  d->toHost.erase(d->toHost.begin(), d->toHost.begin() + n);
  return n;
}

int ftdi_set_latency_timer(ftdi_context* ctx, unsigned char latency) {
  Call c("ftdi_set_latency_timer");
  FtdiStandInDevice* d = c.Open(ctx);
  if (!d || !d->present) return kTransferFailed;
  d->latency = latency;
  return 0;
}

int ftdi_read_data_set_chunksize(ftdi_context* ctx, unsigned int chunksize) {
  Call c("ftdi_read_data_set_chunksize");
  FtdiStandInDevice* d = c.Open(ctx);
  if (!d) return kTransferFailed;
  d->readChunk = static_cast<int>(chunksize);
  return 0;
}

int ftdi_write_data_set_chunksize(ftdi_context* ctx, unsigned int chunksize) {
  Call c("ftdi_write_data_set_chunksize");
  FtdiStandInDevice* d = c.Open(ctx);
  if (!d) return kTransferFailed;
  d->writeChunk = static_cast<int>(chunksize);
  return 0;
}

int ftdi_setflowctrl(ftdi_context* ctx, int flowctrl) {
  Call c("ftdi_setflowctrl");
  FtdiStandInDevice* d = c.Open(ctx);
  if (!d || !d->present) return kTransferFailed;
  d->flow = flowctrl;
  return 0;
}
