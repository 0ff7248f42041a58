#include "core/URecordingSettings.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/USafeConfig.h"
#include "core/USettingsStore.h"

namespace orv {

namespace {

// Every field lies in the packed image, single bytes too: a plain access racing a write would be
// a data race, and the lock is only ever held for a copy.
struct Live {
  ORV_RECORD_TRecordingSettings(ORV_TABLE_LIVE, _)
};
using SettingsBlock = record::Block<TRecordingSettings, Live, RecordingSettingsLockTag>;

// The block: zero-filled static storage, alive as long as the process.
constinit SettingsBlock gBlock{};

using Guard = MutexLock;

}  // namespace

ORV_RECORD_TRecordingSettings(ORV_TABLE_DEFINE, gBlock)

// ---- Whole block and file -----------------------------------------------------------------

void ReadRecordingSettings(void* dest) {
  Guard g(gBlock.Lock());
  std::memcpy(dest, gBlock.Bytes(), sizeof(TRecordingSettings));
}

void WriteRecordingSettings(const void* src) {
  Guard g(gBlock.Lock());
  std::memcpy(gBlock.Bytes(), src, sizeof(TRecordingSettings));
}

bool LoadRecordingSettings(const std::string& path) {
  Guard g(gBlock.Lock());
  return SafeConfigLoad(path, gBlock.Bytes(), static_cast<std::int32_t>(sizeof(TRecordingSettings)));
}

bool SaveRecordingSettings(const std::string& path) {
  Guard g(gBlock.Lock());
  return SafeConfigSaveJournalled(path, gBlock.Bytes(),
                                  static_cast<std::int32_t>(sizeof(TRecordingSettings)));
}

namespace {
bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}
}  // namespace

void ApplyRecordingFolderDefaults(const std::string& dataFolder) {
  // Each folder is read and written under the lock, the file system is asked outside it.
  if (!IsDirectory(GetRecBufferDir())) SetRecBufferDir(dataFolder);
  if (!IsDirectory(GetPromptsDir())) SetPromptsDir(dataFolder);
  if (!IsDirectory(GetProgramsDir())) SetProgramsDir(dataFolder);
  if (!IsDirectory(GetRecMainDir()) && !IsDirectory(GetRecSpare1Dir()) &&
      !IsDirectory(GetRecSpare2Dir())) {
    SetRecMainDir(dataFolder);
  }
}

TChannelAudioSettings ReadChannelAudioSettings(std::uint16_t channel) {
  TChannelAudioSettings v;
  if (channel < 1 || channel > kRecChannels) return v;
  const std::size_t i = channel - 1u;
  Guard g(gBlock.Lock());
  const TRecordingSettings& s = gBlock.ImageLocked();
  v.ControlMode = s.ChannelControlMode[i];
  v.TriggerLevel = s.ChannelTriggerLevel[i];
  v.HoldLevel = s.ChannelHoldLevel[i];
  v.SilenceOff = s.ChannelSilenceOff[i];
  v.DspFunctions = s.ChannelDspFunctions[i];
  // Windows-1250 keeps ASCII as it is, so the raw text holds the word as the converted one would.
  v.AnalogType = s.ChannelType[i].Raw().find("ANAL") != std::string_view::npos;
  return v;
}

// ---- Modules ------------------------------------------------------------------------------

TInstConf ReadModuleConfig(std::uint8_t slot) {
  TInstConf conf{};
  if (slot < 1 || slot > kRecK6Modules) return conf;
  Guard g(gBlock.Lock());
  std::memcpy(&conf, &gBlock.ImageLocked().ModuleConfig[slot - 1], sizeof conf);
  return conf;
}

void WriteModuleConfig(std::uint8_t slot, const TInstConf& conf) {
  if (slot < 1 || slot > kRecK6Modules) return;
  Guard g(gBlock.Lock());
  std::memcpy(&gBlock.ImageLocked().ModuleConfig[slot - 1], &conf, sizeof conf);
}

std::uint8_t FindOrTakeP7ModuleSlot(std::uint16_t id) {
  if (id == 0) return 0;
  Guard g(gBlock.Lock());
  TP7ModuleSlot* slots = gBlock.ImageLocked().P7Module;
  for (int m = 0; m < kRecP7Modules; ++m) {
    if (slots[m].Id == id) return static_cast<std::uint8_t>(m + 1);
  }
  for (int m = 0; m < kRecP7Modules; ++m) {
    TP7ModuleSlot& s = slots[m];
    if (s.Id != 0) continue;
    s.Active = 0;
    s.Id = id;
    s.FirstChannel = 0;
    s.PortCount = 0;
    s.Status = 0;
    return static_cast<std::uint8_t>(m + 1);
  }
  return 0;
}

}  // namespace orv
