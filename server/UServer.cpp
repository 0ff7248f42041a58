#include "server/UServer.h"

#include "core/UChannelState.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USettingsUpgrade.h"
#include "core/UTypy.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Inst.h"

namespace orv {

TServer::TServer() {
  const std::string folder = GetDataFolder();
  // A damaged record buffer found by the link's integrity check is dumped from the recorder's
  // flash for the maker's analysis.
  RegisterK5FlashDump();
  // The configuration files, older layouts converted on the way; a file that cannot be loaded
  // leaves its block as the store left it, and the defaults below fill in the folders.
  (void)LoadOrUpgradeRecordingSettings(folder);
  ApplyRecordingFolderDefaults(folder);
  (void)LoadBillingSettings(folder + "Profil.K5P");
  (void)LoadOrConvertNetUsers(folder);
  (void)LoadOrConvertProfiles(folder);
  (void)LoadK5InstTable(folder);
  // The number groups and the accounts are loaded under one hold of the groups lock in the
  // original; each load takes it here, which no other thread can observe at this point.
  (void)LoadNumberGroups(folder);
  (void)LoadAccounts(folder);
  (void)LoadRules(folder);
  (void)LoadSipTable(folder + "SipTab.K5P");
  (void)LoadLoginGroup(folder + "LoginGrp.K5P");
}

TServer::~TServer() = default;

}  // namespace orv
