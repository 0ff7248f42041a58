#pragma once
// The master keys: the key ids (16 hexadecimal digits each) that authorise changes to the access
// accounts at the server. They are a setting of the installation, kept in the data folder's file
// kMasterKeysFile (mode 0600) as one line
//   MasterKeys=0123456789ABCDEF,FEDCBA9876543210
// Empty by default: none is built in, and until one is set no account can be changed at the
// server. The ids are compared in constant time and never written to a log.
#include <string>

namespace orv {

inline constexpr char kMasterKeysFile[] = "KluczeMaster.cfg";

// True when the id equals one of the master keys (letter case of the file ignored).
bool IsMasterKey(const std::string& keyId);
// Writes the file (mode 0600) with the comma-separated ids; for the installer and tests.
[[nodiscard]] bool WriteMasterKeys(const std::string& keyIds);

}  // namespace orv
