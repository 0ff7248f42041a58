#include "core/UKeyReader.h"

#include <chrono>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/UCrc32.h"
#include "core/UKeyIdFile.h"
#include "core/UTypy.h"
#include "platform/DeviceIo.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

constinit Mutex g_mutex{lock_ranks::kKeyReader};
// the last valid id seen; survives between showings of the dialog
std::string g_lastSeen GUARDED_BY(g_mutex);
std::string g_readerKeyId GUARDED_BY(g_mutex) = kNoKeyId;
std::array<std::string, 4> g_installerIds GUARDED_BY(g_mutex);

// One request: five input bytes (code and four parameters). True when the device accepts it;
// `got` tells how many reply bytes came.
bool Request(IDevice& dev, KeyReaderRequest code, std::uint8_t param, std::uint8_t* reply,
             std::size_t replyLen, std::size_t& got) {
  const std::uint8_t in[5] = {static_cast<std::uint8_t>(code), param, 0, 0, 0};
  got = 0;
  return dev.Control(kDeviceControlCode, in, sizeof in, reply, replyLen, got);
}

std::string Hex(const std::uint8_t* b, std::size_t n) {
  std::string s;
  char buf[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    s += buf;
  }
  return s;
}

bool HexDigits(const std::string& s) {
  return s.size() == 16 && s.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

}  // namespace

std::uint32_t ReaderMemoryCheck(const std::uint8_t* image) {
  // Crc32Update complements on the way in and out; undo both to run the raw register.
  return ~Crc32Update(~kReaderMemorySeed, image, kReaderCheckOffset);
}

int ReadAuthKeyId(std::string& keyId, unsigned pauseMs) {
  auto dev = OpenDevice(kKeyReaderDevice);
  if (!dev) return kKeyReaderError;
  std::uint8_t reply[9] = {};
  std::size_t got = 0;
  if (!Request(*dev, KeyReaderRequest::QueryStart, 0, reply, 8, got)) return kKeyReaderError;
  std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  if (!Request(*dev, KeyReaderRequest::QueryId, 0, reply, 8, got) || got != 8)
    return kKeyReaderError;
  const std::string id = Hex(reply, 8);
  if (id == "FFFFFFFFFFFFFFFF") return kKeyAllOnes;
  if (id == kNoKeyId) return kKeyAllZeros;
  MutexLock l(g_mutex);
  if (id != g_lastSeen) {
    g_lastSeen = id;
    return kKeyNew;
  }
  keyId = id;
  return kKeyConfirmed;
}

void ResetLastKeyIdSeen() {
  MutexLock l(g_mutex);
  g_lastSeen.clear();
}

std::array<std::string, 4> ReadInstallerKeyIds() {
  std::array<std::string, 4> ids;
  auto dev = OpenDevice(kKeyReaderDevice);
  if (!dev) return ids;
  std::uint8_t reply[9] = {};
  std::size_t got = 0;
  if (!Request(*dev, KeyReaderRequest::Open, 0, reply, 5, got)) return ids;
  if (!Request(*dev, KeyReaderRequest::ReadMemory, kReaderMarkerAddress, reply, 8, got) ||
      got != 8 || reply[7] != 'C')
    return ids;
  std::uint8_t image[kReaderMemorySize] = {};
  for (std::size_t addr = 0; addr < kReaderMemorySize; addr += 8) {
    if (!Request(*dev, KeyReaderRequest::ReadMemory, static_cast<std::uint8_t>(addr), reply, 9,
                 got) ||
        got < 8)
      break;  // the rest stays zero and fails the check
    std::memcpy(image + addr, reply, 8);
  }
  const std::uint32_t stored = static_cast<std::uint32_t>(image[252]) << 24 |
                               static_cast<std::uint32_t>(image[253]) << 16 |
                               static_cast<std::uint32_t>(image[254]) << 8 | image[255];
  if (stored != ReaderMemoryCheck(image)) return ids;
  for (int i = 0; i < 4; ++i) ids[i] = Hex(image + kReaderInstallerIdsOffset + 8 * i, 8);
  return ids;
}

std::string GetReaderKeyId() {
  MutexLock l(g_mutex);
  return g_readerKeyId;
}
void SetReaderKeyId(const std::string& id) {
  MutexLock l(g_mutex);
  g_readerKeyId = id;
}
std::array<std::string, 4> GetReaderInstallerKeyIds() {
  MutexLock l(g_mutex);
  return g_installerIds;
}
void SetReaderInstallerKeyIds(const std::array<std::string, 4>& ids) {
  MutexLock l(g_mutex);
  g_installerIds = ids;
}

void CloseKeyReaderSession() {
  auto dev = OpenDevice(kKeyReaderDevice);
  if (!dev) return;
  std::uint8_t reply[5];
  std::size_t got = 0;
  (void)Request(*dev, KeyReaderRequest::Close, 0, reply, sizeof reply, got);
}

bool KeyReaderPresent() { return OpenDevice(kKeyReaderDevice) != nullptr; }

std::optional<std::array<std::uint8_t, kReaderMemorySize>> InstallerKeysMemoryImage(
    const std::vector<std::string>& ids) {
  std::array<std::uint8_t, kReaderMemorySize> image{};
  bool any = false;
  for (std::size_t slot = 0; slot < 4 && slot < ids.size(); ++slot) {
    if (!HexDigits(ids[slot])) continue;
    for (std::size_t i = 0; i < 8; ++i)
      image[kReaderInstallerIdsOffset + 8 * slot + i] =
          static_cast<std::uint8_t>(std::stoul(ids[slot].substr(2 * i, 2), nullptr, 16));
    any = true;
  }
  if (!any) return std::nullopt;
  image[kReaderMarkerAddress + 7] = 'C';
  const std::uint32_t check = ReaderMemoryCheck(image.data());
  for (int i = 0; i < 4; ++i)
    image[kReaderCheckOffset + i] = static_cast<std::uint8_t>(check >> (24 - 8 * i));
  return image;
}

void UseOneWireKeyReader(const std::string& sysfsRoot) {
  RegisterOneWireKeyReader(sysfsRoot, [] {
    return InstallerKeysMemoryImage(
        SplitKeyIdList(ReadKeyIdList(GetDataFolder() + kInstallerKeysFile, kInstallerKeysName), 4));
  });
}

}  // namespace orv
