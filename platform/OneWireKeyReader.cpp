#include "platform/OneWireKeyReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/DeviceIo.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr char kMasterPrefix[] = "w1_bus_master";
// The id chip inside a DS9490 USB adapter sits on the adapter's own bus for good.
constexpr std::uint8_t kAdapterIdFamily = 0x81;
constexpr OneWireId kNoKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsMaster(const std::string& name) { return name.rfind(kMasterPrefix, 0) == 0; }

// The 8 bytes of a device's "id"; false for anything else (a device going away while it is read).
bool ReadId(const fs::path& file, OneWireId& id) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint8_t buf[sizeof(OneWireId) + 1];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof(OneWireId))) return false;
  std::memcpy(id.data(), buf, sizeof(OneWireId));
  return true;
}

// The names in the folder, sorted; empty when it cannot be read.
std::vector<std::string> Entries(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool MasterPresent(const std::string& root) {
  const auto names = Entries(root);
  return std::any_of(names.begin(), names.end(), IsMaster);
}

// The keys on the bus in the order they appeared, as far as the queries saw them come and go.
struct KeyOrder {
  Mutex mutex{lock_ranks::kOneWireKeys};
  std::vector<OneWireId> present GUARDED_BY(mutex);  // oldest first
};

// Takes the keys on the bus now into the order; the newest, or all ones without a key.
OneWireId NewestKey(KeyOrder& order, const std::vector<OneWireId>& now) {
  MutexLock l(order.mutex);
  auto& seen = order.present;
  seen.erase(std::remove_if(seen.begin(), seen.end(),
                            [&](const OneWireId& id) {
                              return std::find(now.begin(), now.end(), id) == now.end();
                            }),
             seen.end());
  for (const OneWireId& id : now)
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
  return seen.empty() ? kNoKey : seen.back();
}

class OneWireKeyReader final : public IDevice {
 public:
  OneWireKeyReader(std::string root, ReaderMemorySource memory, std::shared_ptr<KeyOrder> order)
      : root_(std::move(root)), memory_(std::move(memory)), order_(std::move(order)) {}

  bool Control(std::uint32_t code, const std::uint8_t* in, std::size_t inLen, std::uint8_t* out,
               std::size_t outLen, std::size_t& returned) override {
    returned = 0;
    if (code != kDeviceControlCode || in == nullptr || inLen != 5) return false;
    switch (static_cast<KeyReaderRequest>(in[0])) {
      case KeyReaderRequest::Open:
      case KeyReaderRequest::Close:
      case KeyReaderRequest::QueryStart:
        return MasterPresent(root_);
      case KeyReaderRequest::QueryId: {
        if (out == nullptr || outLen < sizeof(OneWireId)) return false;
        const TOneWireBus bus = ScanOneWireBus(root_);
        if (!bus.MasterPresent) return false;  // the adapter was pulled out
        const OneWireId id = NewestKey(*order_, bus.Keys);
        std::memcpy(out, id.data(), id.size());
        returned = id.size();
        return true;
      }
      case KeyReaderRequest::ReadMemory: {
        const std::size_t address = in[1];
        if (out == nullptr || outLen < 8 || address + 8 > kKeyReaderMemorySize) return false;
        if (!memoryAsked_) {
          memoryAsked_ = true;
          if (memory_) image_ = memory_();
        }
        if (!image_) return false;
        std::memcpy(out, image_->data() + address, 8);
        returned = 8;
        return true;
      }
    }
    return false;
  }

 private:
  const std::string root_;
  const ReaderMemorySource memory_;
  const std::shared_ptr<KeyOrder> order_;
  // One opening reads the whole image block by block: it is asked for once.
  bool memoryAsked_ = false;
  std::optional<std::array<std::uint8_t, kKeyReaderMemorySize>> image_;
};

}  // namespace

TOneWireBus ScanOneWireBus(const std::string& sysfsRoot) {
  TOneWireBus bus;
  for (const std::string& name : Entries(sysfsRoot)) {
    if (IsMaster(name)) {
      bus.MasterPresent = true;
      continue;
    }
    OneWireId id;
    if (ReadId(fs::path(sysfsRoot) / name / "id", id) && id[0] != kAdapterIdFamily)
      bus.Keys.push_back(id);
  }
  return bus;
}

void RegisterOneWireKeyReader(const std::string& sysfsRoot, ReaderMemorySource memory) {
  auto order = std::make_shared<KeyOrder>();
  RegisterDevice(kKeyReaderDevice, [sysfsRoot, memory = std::move(memory), order]() -> std::unique_ptr<IDevice> {
    if (!MasterPresent(sysfsRoot)) return nullptr;
    return std::make_unique<OneWireKeyReader>(sysfsRoot, memory, order);
  });
}

}  // namespace orv
