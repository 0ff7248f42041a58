#include "cti/URemoteVariables.h"

#include <gtest/gtest.h>

#include "core/UChannelState.h"
#include "tests/support/ScriptFixture.h"

namespace orv {
namespace {

class RemoteVariablesTest : public ::testing::Test {
 protected:
  test::ScriptWorld world_;
};

TEST_F(RemoteVariablesTest, Reads) {
  SetScriptVar(7, 1, 42);
  SetScriptVar(10, 1, -3);
  SetScriptStr(7, 1, "Kowalski Łódź");
  SetScriptFloat(7, 2, 1.5f);
  SetScriptEmailPassword(7, "tajne");
  SetPeerKey(7, "0123456789ABCDEF");
  SetPeerExpiry(7, Now() + 1);  // a login that has not run out
  struct Case {
    const char* request;
    const char* reply;
  };
  const Case cases[] = {
      {"[7]var1", "42"},
      {"[7]var2", "0"},
      {"[7]str1", "Kowalski Łódź"},   // the stored case is kept
      {"[7]'AbC'", "abc"},            // the request is lowered, quotes included
      {"[7]float2", "1,5"},           // the regional decimal comma
      {"[7]float3", "0"},
      {"[$A]var1", "-3"},             // channel 10 in hexadecimal
      {"x7]var1", "42"},              // the first character is taken as the "[" whatever it is
      {"[ 7]var1", "42"},             // leading blanks of the number are skipped
      {"[7x]var1", "42"},             // the number stops at the first character that does not fit
      {"[0]var1", "ERROR"},
      {"[257]var1", "ERROR"},
      {"[x]var1", "ERROR"},
      {"var1", "ERROR"},              // no "]"
      {"", "ERROR"},
      {"[7]", "ERROR"},
      {"[7]nosuchname", "ERROR"},
      {"[7]email_s_pass", "ERROR"},   // never read out
      {"[7]EMAIL_S_PASS", "ERROR"},
      {"[7]peerkey", "0123456789ABCDEF"},
      {"[7]gl_peerkey{7}", "0123456789ABCDEF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoteGetVariable(c.request, true), c.reply) << c.request;
  // A client that may not read key ids gets "ERROR" for them, and only for them.
  EXPECT_EQ(RemoteGetVariable("[7]peerkey", false), "ERROR");
  EXPECT_EQ(RemoteGetVariable("[7]gl_peerkey{7}", false), "ERROR");
  EXPECT_EQ(RemoteGetVariable("[7]var1", false), "42");
}

TEST_F(RemoteVariablesTest, TheHourIsTheClocks) {
  world_.Clock().Set(EncodeDateTime(2021, 3, 4, 17, 5, 0));
  EXPECT_EQ(RemoteGetVariable("[7]hour", true), "17");
}

TEST_F(RemoteVariablesTest, Writes) {
  struct Case {
    const char* request;
    const char* reply;
  };
  const Case cases[] = {
      {"[7]var1=3", "OK"},
      {"[7]var1 = 4", "ERROR"},           // blanks are not removed
      {"[7]str1='Ala Ma'", "OK"},
      {"[7]float2=2.25", "OK"},
      {"[0]var1=5", "ERROR"},
      {"[7]var1='text'", "ERROR"},         // a text into an integer variable
      {"[7]var1", "ERROR"},                // no assignment
      {"[7]str2=email_s_pass", "ERROR"},   // a secret is not copied out
      {"[7]email_s_pass='nowe'", "OK"},    // but may be set
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoteSetVariable(c.request, true), c.reply) << c.request;
  EXPECT_EQ(GetScriptVar(7, 1), 3);
  EXPECT_EQ(GetScriptStr(7, 1), "ala ma");
  EXPECT_FLOAT_EQ(GetScriptFloat(7, 2), 2.25f);
  EXPECT_EQ(GetScriptStr(7, 2), "");
  EXPECT_EQ(GetScriptEmailPassword(7), "nowe");

  SetPeerKey(7, "0123456789ABCDEF");
  SetPeerExpiry(7, Now() + 1);
  EXPECT_EQ(RemoteSetVariable("[7]str3=peerkey", false), "ERROR");
  EXPECT_EQ(GetScriptStr(7, 3), "");
  EXPECT_EQ(RemoteSetVariable("[7]str3=peerkey", true), "OK");
  EXPECT_EQ(GetScriptStr(7, 3), "0123456789ABCDEF");
}

// Where a channel's mail goes and how it logs in are set by an administrator only: anyone else
// could have the stored password, or a mail that carries a key id, sent to a place of their own.
TEST_F(RemoteVariablesTest, OnlyAnAdministratorDirectsTheMail) {
  for (const char* target : {"email_r_mail", "email_r_mail1", "email_r_mail2", "email_r_mail3",
                             "email_s_host", "email_s_user", "email_s_pass"}) {
    const std::string request = std::string("[7]") + target + "='x@y'";
    EXPECT_EQ(RemoteSetVariable(request, false), "ERROR") << target;
    EXPECT_EQ(RemoteSetVariable(request, true), "OK") << target;
  }
  EXPECT_EQ(RemoteSetVariable("[7]email_s_port=25", false), "ERROR");
  EXPECT_EQ(RemoteSetVariable("[7]email_s_auth=true", false), "ERROR");
  EXPECT_EQ(RemoteSetVariable("[7]email_s_auth=true", true), "OK");
  // What the mail says is the macro editor's to set.
  for (const char* target : {"email_r_subj", "email_r_body", "email_s_name", "email_s_mail"})
    EXPECT_EQ(RemoteSetVariable(std::string("[7]") + target + "='tekst'", false), "OK") << target;
}

}  // namespace
}  // namespace orv
