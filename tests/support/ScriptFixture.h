#pragma once
// A clean script world for the tests of the channel scripts: the recording settings kept and put
// back, the channel-state, system-status and recording-state blocks cleared before and after, no
// program loaded, no script database objects, no CTI plug-in, a manual clock, and a scratch data
// folder that is also the programs and prompts folder (and the current folder while it lives, so
// the plug-ins of the folder are the ones loaded).
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/UScriptLines.h"
#include "core/USystemStatus.h"
#include "cti/UCtiPlugin.h"
#include "cti/UScriptDatabase.h"
#include "tests/support/TestSupport.h"

namespace orv::test {

class ScriptWorld {
 public:
  ScriptWorld() : settings_(kRecordingSettingsSize) {
    ReadRecordingSettings(settings_.data());
    Clear();
    SetProgramsDir(dir_.path());
    SetPromptsDir(dir_.path());
    // Programs run in every channel unless a test switches one off.
    for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) SetChannelControlMode(ch, 1);
    // The plug-ins resolve in the current folder while no data folder is set.
    (void)::chdir(dir_.path().c_str());
  }
  ~ScriptWorld() {
    Clear();
    WriteRecordingSettings(settings_.data());
  }
  ScriptWorld(const ScriptWorld&) = delete;
  ScriptWorld& operator=(const ScriptWorld&) = delete;

  const std::string& Folder() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  ManualClock& Clock() { return clock_; }

 private:
  static void Clear() {
    UnloadCtiPlugin();
    for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) {
      FreeScriptLines(ch);
      (void)FreeScriptDatabase(ch, 10000);
    }
    ClearChannelState();
    InitSystemStatus();
    ClearRecordingState();
    ClearRecordingControl();
  }

  std::vector<unsigned char> settings_;
  KeepCurrentFolder keepFolder_;
  TempDir dir_;
  ManualClock clock_;
};

}  // namespace orv::test
