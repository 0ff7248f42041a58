#pragma once
// The settings and state blocks a window reads, set to zero for a test and put back after it:
// the recording settings, the SIP table, the billing settings, the system status (engine
// stopped) and the channel state. Tests then write only the values they look at, through the
// engine's accessors, so a form always reads real blocks.
//   SettingsBlocks blocks;   // first member of the fixture, before the form
#include <cstring>
#include <memory>
#include <vector>

#include "core/UChannelState.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"

namespace orv {

class SettingsBlocks {
 public:
  SettingsBlocks()
      : recording_(kRecordingSettingsSize), billing_(kBillingSettingsSize),
        sip_(std::make_unique<TSipTable>(ReadSipTable())) {
    ReadRecordingSettings(recording_.data());
    ReadBillingSettings(billing_.data());
    Zero();
  }
  ~SettingsBlocks() {
    InitSystemStatus();
    ClearChannelState();
    WriteRecordingSettings(recording_.data());
    WriteBillingSettings(billing_.data());
    WriteSipTable(*sip_);
  }
  SettingsBlocks(const SettingsBlocks&) = delete;
  SettingsBlocks& operator=(const SettingsBlocks&) = delete;

  // Every block zero again (the status block as at start-up: engine stopped).
  static void Zero() {
    const std::vector<char> zero(kRecordingSettingsSize, 0);
    WriteRecordingSettings(zero.data());
    WriteBillingSettings(zero.data());
    auto sip = std::make_unique<TSipTable>();
    std::memset(sip.get(), 0, sizeof *sip);
    WriteSipTable(*sip);
    InitSystemStatus();
    ClearChannelState();
  }

 private:
  std::vector<char> recording_;
  std::vector<char> billing_;
  std::unique_ptr<TSipTable> sip_;
};

}  // namespace orv
