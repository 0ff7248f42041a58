#include "platform/UsbSerialScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace orv {
namespace {

namespace fs = std::filesystem;

// A 4-digit hexadecimal id file; false when it is missing or holds something else.
bool ReadHexId(const fs::path& file, std::uint16_t& out) {
  std::ifstream f(file);
  std::string text;
  if (!(f >> text) || text.empty() || text.size() > 4) return false;
  std::uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  out = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace

std::vector<TUsbSerialPort> ListUsbSerialPorts(const std::string& sysRoot, const std::string& devFolder) {
  std::vector<TUsbSerialPort> out;
  std::error_code ec;
  const fs::path ttys = fs::path(sysRoot) / "class" / "tty";
  for (fs::directory_iterator it(ttys, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const fs::path device = fs::canonical(it->path() / "device", ec);
    if (ec) {
      ec.clear();
      continue;  // a tty without a device (a virtual console) is no USB port
    }
    // Up from the interface to the USB device that carries the ids; never above the root.
    const fs::path root = fs::canonical(sysRoot, ec);
    if (ec) return out;
    TUsbSerialPort p;
    bool found = false;
    for (fs::path d = device; !d.empty() && d != root && d != d.root_path(); d = d.parent_path()) {
      if (ReadHexId(d / "idVendor", p.vendor) && ReadHexId(d / "idProduct", p.product)) {
        found = true;
        break;
      }
    }
    if (!found) continue;
    p.name = name;
    p.device = devFolder + name;
    out.push_back(std::move(p));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

}  // namespace orv
