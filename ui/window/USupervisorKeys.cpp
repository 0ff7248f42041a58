#include "ui/window/USupervisorKeys.h"

#include <vector>

#include "core/UKeyIdFile.h"
#include "core/UTypy.h"
#include "server/UClientSession.h"

namespace orv {
namespace {

constexpr char kKey[] = "SupervisorKeyIds";

std::string KeysPath() { return GetDataFolder() + kSupervisorKeysFile; }

std::array<std::string, kSupervisorKeyCount> ToArray(const std::string& list) {
  std::array<std::string, kSupervisorKeyCount> ids;
  const std::vector<std::string> entries = SplitKeyIdList(list, ids.size());
  for (std::size_t i = 0; i < entries.size(); ++i) ids[i] = entries[i];
  return ids;
}

}  // namespace

std::array<std::string, kSupervisorKeyCount> ParseSupervisorKeyIds(std::string_view text) {
  return ToArray(KeyIdListFromText(text, kKey));
}

std::array<std::string, kSupervisorKeyCount> ReadSupervisorKeyIds() {
  return ToArray(ReadKeyIdList(KeysPath(), kKey));
}

bool IsSupervisorKeyId(std::string_view id) {
  bool found = false;
  for (const std::string& key : ReadSupervisorKeyIds())
    if (!key.empty() && ConstantTimeEqual(key, id)) found = true;
  return found && !id.empty();
}

bool WriteSupervisorKeyIds(const std::string& keyIds) { return WriteKeyIdList(KeysPath(), kKey, keyIds); }

}  // namespace orv
