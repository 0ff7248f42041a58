// The configuration record as it arrives over the protocol, and the access side file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lumo/ULumoAccess.h"
#include "lumo/ULumoCnf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::TLumoCnf c;
  if (orv::DecodeLumoCnf(data, size, c)) {
    // Every text read back stays inside its field whatever the length bytes say.
    std::size_t total = c.CnfTcpClient.Host.Get().size() + c.CnfTcpClient.Login.Raw().size() +
                        c.CnfTcpClient.Pass.Raw().size() + c.CnfFtpClient.Host.Get().size() +
                        c.CnfFtpClient.FtpFile.Raw().size() + c.CnfFtpServer.VDir.Get().size() +
                        c.CnfFtpServer.FtpFile.Get().size() + c.CnfTcpServer.Login.Get().size();
    if (total > 8 * 1024) __builtin_trap();
  }
  std::vector<std::string> errors;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const orv::TLumoAccess a = orv::ParseLumoAccess(text, &errors);
  (void)orv::LumoClientAllowed(a, "127.0.0.1");
  (void)orv::LumoClientAllowed(a, "::ffff:10.0.0.1");
  (void)orv::LumoClientAllowed(a, text);
  if (a.MaxSessions < 1 || a.MaxSessions > orv::kLumoMaxSessionsLimit) __builtin_trap();
  return 0;
}
