#include "server/USaveSettings.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "core/UZipFile.h"
#include "k5/UK5Inst.h"
#include "server/UUsbModuleRequests.h"

namespace orv {
namespace {

// The block is copied out under its lock (by read) and written with the lock released, so no
// reader of the settings waits for the disk.
template <class Read>
bool SaveCopy(const std::string& path, std::size_t size, Read read) {
  std::vector<std::uint8_t> copy(size);
  read(copy.data());
  return SafeConfigSaveJournalled(path, copy.data(), static_cast<std::int32_t>(size));
}

}  // namespace

bool SaveAllSettings() {
  const std::string folder = GetDataFolder();
  bool held = SaveCopy(folder + kRecordingSettingsFile, sizeof(TRecordingSettings),
                       [](void* d) { ReadRecordingSettings(d); });
  held &= SaveCopy(folder + kBillingSettingsFile, kBillingSettingsSize,
                   [](void* d) { ReadBillingSettings(d); });
  held &= SaveCopy(folder + kNetUsersFile, kNetUsersSize, [](void* d) { ReadNetUsers(d); });
  held &= SaveCopy(folder + kProfilesFile, kProfilesSize, [](void* d) { ReadProfiles(d); });
  held &= SaveK5InstTable(folder);
  held &= SaveGroupFiles(folder);
  held &= SaveCopy(folder + "SipTab.K5P", sizeof(TSipTable), [](void* d) {
    const TSipTable t = ReadSipTable();
    std::memcpy(d, &t, sizeof t);
  });
  // A backup that cannot be written is journalled in Files.log; it does not undo the save.
  (void)BackupConfiguration(folder, GetPromptsDir(), GetProgramsDir());
  TouchChangeMarkerIn(folder);
  return held;
}

void ResetSlotSettings() {
  SetK6BytesReceived(0);
  SetK6BytesSent(0);
  SetK6WindowBytesReceived(0);
  SetK6WindowBytesSent(0);
  SetK6CommandsReceived(0);
  SetK6CommandsSent(0);
  SetUsbResetCount(0);
  SetAnalogResetCount(0);
  SetIsdnResetCount(0);
  SetSystemResetCount(0);
  for (std::uint8_t m = 1; m <= kStatusK6Modules; ++m) {
    SetModuleLinkQuality(m, 0);
    SetModuleErrorFlags(m, 0);
    SetModuleLinkState(m, 0);
    SetModuleTxSyncState(m, 0);
    SetModuleBufferFullCount(m, 0);
    SetModuleSyncCount(m, 0);
    SetModuleWatchdogCount(m, 0);
    SetModuleBufferLevel(m, 0);
    SetModuleWatchdog2Count(m, 0);
  }
}

void KickWatchdog() {
  if (const auto fn = UsbModuleRequests().KickWatchdog) fn();
}

}  // namespace orv
