#include "server/UStartup.h"

#include "billing/UFinishedCalls.h"
#include "core/UIsdnCallTable.h"
#include "core/UMonitorQueues.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k5/UCallQueue.h"
#include "k5/URejInst.h"
#include "k6/UK6Globals.h"
#include "k6/URecordingSlots.h"

namespace orv {

void InitGlobalState() {
  LoadWorkFolder();
  InitSystemStatus();
  InitEngineInfo();
  // The one-second constant is a compile-time value (OneSecond()).
  InitVersionBlock();
  InitK5InstanceStates();
  ClearRecordingSlotsUsed();
  ClearPendingCallSlotsUsed();
  ClearFinishedCallSlotsUsed();
  ClearIsdnCallTables();
  ClearK6ReconfigFlags();
  InitK6AudioState();
  CreateMonitorQueues();
}

}  // namespace orv
