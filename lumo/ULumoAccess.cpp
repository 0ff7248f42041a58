#include "lumo/ULumoAccess.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/Paths.h"

namespace orv {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool PrefixMatch(const std::uint8_t* a, const std::uint8_t* b, int bits) {
  const int whole = bits / 8;
  if (std::memcmp(a, b, static_cast<std::size_t>(whole)) != 0) return false;
  const int rest = bits % 8;
  if (rest == 0) return true;
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

// A session count from 1 to the limit; 0 for anything else.
int SessionCount(const std::string& value) {
  if (value.empty() || value.size() > 5 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  const int n = std::atoi(value.c_str());
  return n >= 1 && n <= kLumoMaxSessionsLimit ? n : 0;
}

bool IsMappedV4(const std::uint8_t* v6) {
  static const std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(v6, kMapped, 12) == 0;
}

}  // namespace

bool ParseNetRule(const std::string& text, TLumoNetRule& rule) {
  rule = TLumoNetRule();
  std::string addr = text;
  int prefix = -1;
  if (const auto slash = text.find('/'); slash != std::string::npos) {
    addr = text.substr(0, slash);
    const std::string p = text.substr(slash + 1);
    if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos)
      return false;
    prefix = std::atoi(p.c_str());
  }
  if (inet_pton(AF_INET, addr.c_str(), rule.addr) == 1) {
    if (prefix > 32) return false;
    rule.prefix = prefix < 0 ? 32 : prefix;
    return true;
  }
  if (inet_pton(AF_INET6, addr.c_str(), rule.addr) == 1) {
    if (prefix > 128) return false;
    rule.v6 = true;
    rule.prefix = prefix < 0 ? 128 : prefix;
    return true;
  }
  return false;
}

TLumoAccess ParseLumoAccess(const std::string& text, std::vector<std::string>* errors) {
  TLumoAccess a;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (SameNameNoCase(key, "ListenAddress")) {
      TLumoNetRule probe;
      if (ParseNetRule(value, probe) && value.find('/') == std::string::npos)
        a.ListenAddress = value;
      else if (errors)
        errors->push_back("ListenAddress=" + value);
    } else if (SameNameNoCase(key, "AllowedClients")) {
      std::istringstream items(value);
      std::string item;
      while (items >> item) {
        for (std::string part; !item.empty();) {
          const auto comma = item.find(',');
          part = item.substr(0, comma);
          item = comma == std::string::npos ? std::string() : item.substr(comma + 1);
          if (part.empty()) continue;
          TLumoNetRule r;
          if (ParseNetRule(part, r))
            a.AllowedClients.push_back(r);
          else if (errors)
            errors->push_back("AllowedClients: " + part);
        }
      }
    } else if (SameNameNoCase(key, "MaxSessions") ||
               SameNameNoCase(key, "MaxSessionsPerAddress")) {
      int& target =
          SameNameNoCase(key, "MaxSessions") ? a.MaxSessions : a.MaxSessionsPerAddress;
      if (const int n = SessionCount(value); n != 0)
        target = n;
      else if (errors)
        errors->push_back(key + "=" + value);
    }
  }
  return a;
}

TLumoAccess LoadLumoAccess(const std::string& workDir, const std::string& serviceName,
                           std::vector<std::string>* errors) {
  const std::vector<unsigned char> bytes =
      ReadFileHead(IncludeTrailingSlash(workDir) + serviceName + ".net", 64 * 1024);
  return ParseLumoAccess(std::string(bytes.begin(), bytes.end()), errors);
}

bool LumoClientAllowed(const TLumoAccess& access, const std::string& peer) {
  if (access.AllowedClients.empty()) return true;
  std::uint8_t v4[4], v6[16];
  bool isV4 = inet_pton(AF_INET, peer.c_str(), v4) == 1;
  const bool isV6 = !isV4 && inet_pton(AF_INET6, peer.c_str(), v6) == 1;
  if (!isV4 && !isV6) return false;
  // An IPv4 client reaching a socket that listens on "::" shows as ::ffff:a.b.c.d.
  if (isV6 && IsMappedV4(v6)) {
    std::memcpy(v4, v6 + 12, 4);
    isV4 = true;
  }
  for (const TLumoNetRule& r : access.AllowedClients) {
    if (!r.v6 && isV4 && PrefixMatch(r.addr, v4, r.prefix)) return true;
    if (r.v6 && isV6 && PrefixMatch(r.addr, v6, r.prefix)) return true;
  }
  return false;
}

std::string LumoPeerKey(const std::string& peer) {
  std::uint8_t v6[16];
  if (inet_pton(AF_INET6, peer.c_str(), v6) != 1 || !IsMappedV4(v6)) return peer;
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, v6 + 12, text, sizeof(text)) ? std::string(text) : peer;
}

}  // namespace orv
