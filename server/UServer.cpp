#include "server/UServer.h"

#include "core/USettingsStore.h"
#include "core/UTypy.h"

namespace orv {

TServer::TServer() {
  const std::string folder = GetDataFolder();
  // The number groups and the accounts are loaded under one hold of the groups lock in the
  // original; each load takes it here, which no other thread can observe at this point.
  (void)LoadNumberGroups(folder);
  (void)LoadAccounts(folder);
  (void)LoadRules(folder);
  (void)LoadSipTable(folder + "SipTab.K5P");
}

TServer::~TServer() = default;

}  // namespace orv
