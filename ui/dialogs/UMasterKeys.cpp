#include "ui/dialogs/UMasterKeys.h"

#include "core/UKeyIdFile.h"
#include "core/UTypy.h"
#include "server/UClientSession.h"

namespace orv {
namespace {

constexpr char kKey[] = "MasterKeys";

std::string KeysPath() { return GetDataFolder() + kMasterKeysFile; }

}  // namespace

bool IsMasterKey(const std::string& keyId) { return KeyListHolds(ReadKeyIdList(KeysPath(), kKey), keyId); }

bool WriteMasterKeys(const std::string& keyIds) { return WriteKeyIdList(KeysPath(), kKey, keyIds); }

}  // namespace orv
