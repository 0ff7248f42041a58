#pragma once
// Who may talk to an instance's line protocol. The protocol has no login, so each instance can be
// told where to listen, which client addresses it serves and how many sessions it keeps at once.
// These settings sit in a side file
// beside the configuration record ("<service name>.net" in the work folder), so the 818-byte
// record and the protocol stay as the server expects them. The file is key=value lines:
//
//   ListenAddress=0.0.0.0          address to listen on (default all interfaces, IPv4)
//   AllowedClients=10.1.2.3 192.168.0.0/24 ::1
//                                  addresses or networks served; empty or missing: every client
//   MaxSessions=1024               sessions open at once (at most 1024, the default)
//   MaxSessionsPerAddress=16       sessions open at once from one client address (default 16),
//                                  so one client cannot take every slot
//                                  further connections are closed at once
//
// Lines starting with '#' or ';' are comments. Unknown keys are ignored.
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// Sessions are threads: a resource limit, not a policy. The per-address default keeps one client
// from taking every slot, the server's own data and configuration clients' among them.
inline constexpr int kLumoMaxSessionsLimit = 1024;
inline constexpr int kLumoDefaultSessionsPerAddress = 16;

struct TLumoNetRule {
  bool v6 = false;
  std::uint8_t addr[16] = {};
  int prefix = 0;  // bits that must match
};

struct TLumoAccess {
  std::string ListenAddress = "0.0.0.0";
  std::vector<TLumoNetRule> AllowedClients;  // empty: all
  int MaxSessions = kLumoMaxSessionsLimit;
  int MaxSessionsPerAddress = kLumoDefaultSessionsPerAddress;
};

// Parses the side file's text. Bad entries are skipped and listed in *errors (for the log).
TLumoAccess ParseLumoAccess(const std::string& text, std::vector<std::string>* errors);
// Reads "<workDir><serviceName>.net"; the defaults when the file is missing.
TLumoAccess LoadLumoAccess(const std::string& workDir, const std::string& serviceName,
                           std::vector<std::string>* errors);
// One entry: "a.b.c.d", "a.b.c.d/n", an IPv6 address with or without "/n". False when malformed.
bool ParseNetRule(const std::string& text, TLumoNetRule& rule);
// Whether the peer's address text (as the socket reports it) is served.
bool LumoClientAllowed(const TLumoAccess& access, const std::string& peer);
// The address a peer is counted under: an IPv4 client seen on an IPv6 socket (::ffff:a.b.c.d)
// counts as a.b.c.d.
std::string LumoPeerKey(const std::string& peer);

}  // namespace orv
