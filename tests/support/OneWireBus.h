#pragma once
// A stand-in for the kernel's 1-Wire folder (/sys/bus/w1/devices/) in a scratch folder, laid out
// as the kernel lays it out: a bus master "w1_bus_master1" (its "w1_master_slaves" naming the
// devices, one a line) and a folder "ff-ssssssssssss" for each device on the bus, whose "id"
// holds the 8-byte ROM id, family code first. Tests touch keys to it and take them away.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace orv::test {

class FakeOneWireBus {
 public:
  FakeOneWireBus() { PlugMaster(); }

  // The folder to hand to the key reader, ending in '/'.
  const std::string& Root() const { return dir_.path(); }

  // The adapter plugged in (its master folder there) or pulled out (master and devices gone).
  void PlugMaster() {
    std::filesystem::create_directories(dir_ / kMaster);
    WriteSlaves();
  }
  void PullMaster() {
    for (const std::string& name : devices_) std::filesystem::remove_all(dir_ / name);
    devices_.clear();
    std::filesystem::remove_all(dir_ / kMaster);
  }

  // A device (its id as 16 hexadecimal digits, family code first) appears on the bus or leaves it.
  void Touch(const std::string& hexId) {
    const std::string name = FolderName(hexId);
    std::filesystem::create_directories(dir_ / name);
    std::vector<unsigned char> id;
    for (std::size_t i = 0; i + 1 < hexId.size() && id.size() < 8; i += 2)
      id.push_back(static_cast<unsigned char>(std::stoul(hexId.substr(i, 2), nullptr, 16)));
    WriteFile(dir_ / (name + "/id"), id.data(), id.size());
    WriteText(dir_ / (name + "/name"), name + "\n");
    devices_.push_back(name);
    WriteSlaves();
  }
  void Remove(const std::string& hexId) {
    const std::string name = FolderName(hexId);
    std::filesystem::remove_all(dir_ / name);
    std::erase(devices_, name);
    WriteSlaves();
  }

  // The kernel's name of a device: the family code, a dash, then the 48-bit serial number (bytes
  // 1-6 of the id, the last one first), in lower case.
  static std::string FolderName(const std::string& hexId) {
    std::string name = hexId.substr(0, 2) + "-";
    for (int byte = 6; byte >= 1; --byte) name += hexId.substr(2 * byte, 2);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }

 private:
  static constexpr char kMaster[] = "w1_bus_master1";

  void WriteSlaves() {
    if (!std::filesystem::exists(dir_ / kMaster)) return;
    std::string text;
    for (const std::string& name : devices_) text += name + "\n";
    WriteText(dir_ / (std::string(kMaster) + "/w1_master_slaves"), text.empty() ? "not found.\n" : text);
  }

  TempDir dir_;
  std::vector<std::string> devices_;
};

}  // namespace orv::test
