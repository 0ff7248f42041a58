#include "lumo/ULumoAccess.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(LumoAccess, DefaultsServeEveryClientWithSlotsPerAddress) {
  std::vector<std::string> errors;
  const TLumoAccess a = ParseLumoAccess("", &errors);
  EXPECT_EQ(a.ListenAddress, "0.0.0.0");
  EXPECT_TRUE(a.AllowedClients.empty());
  EXPECT_EQ(a.MaxSessions, 1024);
  EXPECT_EQ(a.MaxSessionsPerAddress, 16);
  EXPECT_TRUE(errors.empty());
}

TEST(LumoAccess, SessionLimits) {
  struct Case {
    const char* text;
    int total, perAddress;
    std::size_t errors;
  };
  const Case cases[] = {
      {"MaxSessions=5\nMaxSessionsPerAddress=2\n", 5, 2, 0},
      {"maxsessionsperaddress = 1024", 1024, 1024, 0},
      {"MaxSessions=1024", 1024, 16, 0},
      {"MaxSessions=1025", 1024, 16, 1},
      {"MaxSessions=0\nMaxSessionsPerAddress=-1", 1024, 16, 2},
      {"MaxSessionsPerAddress=abc\nMaxSessions=99999999", 1024, 16, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const TLumoAccess a = ParseLumoAccess(c.text, &errors);
    EXPECT_EQ(a.MaxSessions, c.total) << c.text;
    EXPECT_EQ(a.MaxSessionsPerAddress, c.perAddress) << c.text;
    EXPECT_EQ(errors.size(), c.errors) << c.text;
  }
}

TEST(LumoAccess, PeerKeyCountsMappedIPv4AsIPv4) {
  const std::pair<const char*, const char*> cases[] = {
      {"::ffff:10.1.2.3", "10.1.2.3"}, {"10.1.2.3", "10.1.2.3"},
      {"::1", "::1"},                  {"fe80::1", "fe80::1"},
      {"", ""},
  };
  for (const auto& [peer, key] : cases) EXPECT_EQ(LumoPeerKey(peer), key) << peer;
}

}  // namespace
}  // namespace orv
