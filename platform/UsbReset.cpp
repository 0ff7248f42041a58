/*
 * Restarts USB devices by writing 0 and then 1 to the authorized attribute in their directories
 * under root_. Walk does this for every device with readable ids or for those matching one vendor
 * and product. It returns 0 when done, even with no match, -1 or -2 when root_ is not a directory
 * or cannot be listed, and a positive errno when a write fails.
 */
#include "platform/UsbReset.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orv {
namespace {

// Each digit shifts the value by four bits: "1a2b" goes 0x1, 0x1a, 0x1a2, 0x1a2b. A fifth digit
// would not fit in 16 bits; on failure out keeps its value.
bool ReadHex16(const std::filesystem::path& p, std::uint16_t& out) {
  std::ifstream f(p);
  std::string s;
  if (!(f >> s) || s.empty() || s.size() > 4) return false;
  unsigned v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
    else return false;
  }
  out = static_cast<std::uint16_t>(v);
  return true;
}

int WriteAttr(const std::filesystem::path& p, const char* value) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const ssize_t n = ::write(fd, value, 1);
  // Taken before the close, which may change errno.
  const int err = n == 1 ? 0 : (n < 0 ? errno : EIO);
  ::close(fd);
  return err;
}

}  // namespace

int SysfsUsbReset::RestartDevices(std::uint16_t vendor, std::uint16_t product) {
  return Walk(false, vendor, product);
}

int SysfsUsbReset::RestartAllDevices() { return Walk(true, 0, 0); }

int SysfsUsbReset::Walk(bool all, std::uint16_t vendor, std::uint16_t product) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(root_, ec)) return -1;
  std::vector<fs::path> devices;
  fs::directory_iterator it(root_, ec);
  if (ec) return -2;
  // Paths are gathered first because a restart can remove and add entries in the directory being
  // listed.
  for (const auto& e : it) devices.push_back(e.path());
  std::sort(devices.begin(), devices.end());
  for (const auto& dev : devices) {
    // Interfaces ("1-1:1.0") and devices without ids are not restarted on their own.
    std::uint16_t v = 0, p = 0;
    if (!ReadHex16(dev / "idVendor", v) || !ReadHex16(dev / "idProduct", p)) continue;
    if (!all && (v != vendor || p != product)) continue;
    const fs::path attr = dev / "authorized";
    // The first failed write ends the walk, so devices later in the order are not touched.
    if (int r = WriteAttr(attr, "0"); r != 0) return r;
    if (int r = WriteAttr(attr, "1"); r != 0) return r;
  }
  return 0;
}

}  // namespace orv
