#include "core/USmtpMail.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "tests/support/SmtpSink.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::Hex;
using test::SmtpSink;

// Runs the test in Polish local time, so the Date header's offset can be checked.
class WarsawTime {
 public:
  WarsawTime() {
    if (const char* tz = std::getenv("TZ")) old_ = tz, had_ = true;
    ::setenv("TZ", "Europe/Warsaw", 1);
    ::tzset();
  }
  ~WarsawTime() {
    if (had_) ::setenv("TZ", old_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

// A loopback port with nothing listening on it.
int DeadPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

TEST(MailDate, CarriesTheOffsetInForceAtThatMoment) {
  WarsawTime tz;
  EXPECT_EQ(MailDate(EncodeDateTime(2024, 7, 1, 12, 0, 0)), "Mon, 01 Jul 2024 12:00:00 +0200");
  EXPECT_EQ(MailDate(EncodeDateTime(2024, 1, 15, 8, 5, 9)), "Mon, 15 Jan 2024 08:05:09 +0100");
}

TEST(SmtpMail, MessageArrivesWithHeadersBodyAndAttachment) {
  WarsawTime tz;
  test::ManualClock clock(EncodeDateTime(2024, 7, 1, 12, 0, 0));
  SmtpSink sink;
  ASSERT_GT(sink.port(), 0);
  test::TempDir dir;
  std::string attach;
  for (int i = 0; i < 1000; ++i) attach += static_cast<char>(i * 7);
  test::WriteText(dir / "nagranie.wav", attach);

  MailMessage m;
  m.FromAddress = "serwer@example.pl";
  m.FromName = "Quelda K6";
  m.To = {"a@example.pl", "", "b@example.pl"};
  m.Subject = "Zażółć gęślą jaźń";
  m.Body = "Pierwsza linia: zł\n.kropka na początku\nkoniec = 100%   ";
  m.AttachPath = dir / "nagranie.wav";
  SmtpServer s;
  s.Host = "127.0.0.1";
  s.Port = static_cast<std::uint16_t>(sink.port());
  std::string error;
  ASSERT_TRUE(SmtpSend(s, m, &error)) << error;

  const auto msgs = sink.WaitMessages(1);
  ASSERT_EQ(msgs.size(), 1u);
  auto info = SmtpSink::Info(msgs[0]);
  EXPECT_EQ(info["env_from"], "serwer@example.pl");
  EXPECT_EQ(info["env_to"], "a@example.pl,b@example.pl");
  EXPECT_EQ(info["from"], "\"Quelda K6\" <serwer@example.pl>");
  EXPECT_EQ(info["to"], "a@example.pl, b@example.pl");
  EXPECT_EQ(info["subject"], "Zażółć gęślą jaźń");
  EXPECT_EQ(info["date"], "Mon, 01 Jul 2024 12:00:00 +0200");
  EXPECT_EQ(info["body_charset"], "iso-8859-2");
  // ISO-8859-2: ł B3, ą B1; the leading dot and the trailing blanks survive. (The parser gives
  // the lines back with LF; on the wire they are CR LF, as the raw text shows.)
  const std::string want = "Pierwsza linia: z\xB3\n.kropka na pocz\xB1tku\nkoniec = 100%   ";
  EXPECT_EQ(info["body_hex"], Hex(want));
  EXPECT_NE(SmtpSink::RawMessage(msgs[0]).find("Pierwsza linia: z=B3\r\n"), std::string::npos);
  EXPECT_EQ(info["attach_name"], "nagranie.wav");
  EXPECT_EQ(info["attach_hex"], Hex(attach));
}

TEST(SmtpMail, HeaderValuesCannotAddHeaders) {
  SmtpSink sink;
  MailMessage m;
  m.FromAddress = "x@example.pl";
  m.FromName = "Nadawca\r\nBcc: ukryty@example.pl";
  m.To = {"a@example.pl"};
  m.Subject = "Temat\r\nBcc: ukryty@example.pl";
  m.Body = "x";
  SmtpServer s;
  s.Host = "127.0.0.1";
  s.Port = static_cast<std::uint16_t>(sink.port());
  std::string error;
  ASSERT_TRUE(SmtpSend(s, m, &error)) << error;
  const auto msgs = sink.WaitMessages(1);
  ASSERT_EQ(msgs.size(), 1u);
  const std::string raw = SmtpSink::RawMessage(msgs[0]);
  EXPECT_EQ(raw.find("\nBcc:"), std::string::npos) << raw;
  auto info = SmtpSink::Info(msgs[0]);
  EXPECT_EQ(info["env_to"], "a@example.pl");
  EXPECT_EQ(info["subject"], "TematBcc: ukryty@example.pl");
}

TEST(SmtpMail, SendMailRecipientsChainAndAttachmentErase) {
  SmtpSink sink;
  test::TempDir dir;
  const std::string att = dir / "a.bin";
  test::WriteText(att, "abc");
  const auto port = static_cast<std::uint16_t>(sink.port());
  // DoEmail1 empty: DoEmail2 is not used. The attachment stays without EraseAttach.
  ASSERT_TRUE(SendMail("p@example.pl", "T1", "B1", att, "od@example.pl", "Od", "", "", "127.0.0.1",
                       false, false, "", "q@example.pl", "r@example.pl", port));
  EXPECT_TRUE(std::filesystem::exists(att));
  // The whole chain, and the attachment deleted after the send.
  ASSERT_TRUE(SendMail("p@example.pl", "T2", "B2", att, "od@example.pl", "Od", "", "", "127.0.0.1",
                       false, true, "q@example.pl", "r@example.pl", "s@example.pl", port));
  EXPECT_FALSE(std::filesystem::exists(att));
  // An attachment that does not exist: the mail goes without one.
  ASSERT_TRUE(SendMail("p@example.pl", "T3", "B3", att, "od@example.pl", "Od", "", "", "127.0.0.1",
                       false, true, "", "", "", port));
  const auto msgs = sink.WaitMessages(3);
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(SmtpSink::Info(msgs[0])["env_to"], "p@example.pl");
  EXPECT_EQ(SmtpSink::Info(msgs[0])["attach_hex"], Hex("abc"));
  EXPECT_EQ(SmtpSink::Info(msgs[1])["env_to"], "p@example.pl,q@example.pl,r@example.pl,s@example.pl");
  EXPECT_EQ(SmtpSink::Info(msgs[2])["attach_name"], "");
  EXPECT_EQ(SmtpSink::Info(msgs[2])["body_hex"], Hex("B3\n"));  // the last line ends the data
}

TEST(SmtpMail, LoginIsUsedAndAWrongPasswordFails) {
  SmtpSink sink("konto", "haslo");
  SmtpServer s;
  s.Host = "127.0.0.1";
  s.Port = static_cast<std::uint16_t>(sink.port());
  s.Authentication = true;
  s.Username = "konto";
  s.Password = "zle";
  MailMessage m;
  m.FromAddress = "konto@example.pl";
  m.To = {"a@example.pl"};
  m.Body = "x";
  std::string error;
  EXPECT_FALSE(SmtpSend(s, m, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find("zle"), std::string::npos);  // the password is never in the message
  s.Password = "haslo";
  ASSERT_TRUE(SmtpSend(s, m, &error)) << error;
  const auto msgs = sink.WaitMessages(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(SmtpSink::Info(msgs[0])["env_login"], "konto");
}

// A server that offers STARTTLS with a certificate no authority signed. Without the TLS setting
// the mail goes all the same, encrypted, login included; with it the certificate is checked, so
// the mail is refused until the certificate is trusted.
TEST(SmtpMail, StartTlsWithASelfSignedCertificate) {
  SmtpSink sink("konto", "haslo", SmtpSink::Tls::StartTls);
  ASSERT_GT(sink.port(), 0);
  SmtpServer s;
  s.Host = "127.0.0.1";
  s.Port = static_cast<std::uint16_t>(sink.port());
  s.Authentication = true;
  s.Username = "konto";
  s.Password = "haslo";
  MailMessage m;
  m.FromAddress = "konto@example.pl";
  m.To = {"a@example.pl"};
  std::string error;

  m.Body = "opportunistic";
  ASSERT_TRUE(SmtpSend(s, m, &error)) << error;

  s.RequireTls = true;
  m.Body = "refused";
  EXPECT_FALSE(SmtpSend(s, m, &error));
  EXPECT_FALSE(error.empty());

  s.CaFile = sink.certificate();
  m.Body = "trusted";
  ASSERT_TRUE(SmtpSend(s, m, &error)) << error;

  const auto msgs = sink.WaitMessages(2);
  ASSERT_EQ(msgs.size(), 2u);
  for (const auto& msg : msgs) {
    auto info = SmtpSink::Info(msg);
    EXPECT_EQ(info["env_tls"], "1") << msg;
    EXPECT_EQ(info["env_login"], "konto") << msg;
  }
  EXPECT_EQ(SmtpSink::Info(msgs[0])["body_hex"], Hex("opportunistic\n"));
  EXPECT_EQ(SmtpSink::Info(msgs[1])["body_hex"], Hex("trusted\n"));
}

// SendMail (the register's and the client server's mails) takes STARTTLS when offered too.
TEST(SmtpMail, SendMailTakesStartTlsWhenOffered) {
  SmtpSink sink("", "", SmtpSink::Tls::StartTls);
  ASSERT_TRUE(SendMail("p@example.pl", "T", "B", "", "od@example.pl", "Od", "", "", "127.0.0.1",
                       false, false, "", "", "", static_cast<std::uint16_t>(sink.port())));
  const auto msgs = sink.WaitMessages(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(SmtpSink::Info(msgs[0])["env_tls"], "1");
}

TEST(SmtpMail, ServerDownOrRequiredTlsMissingFails) {
  test::TempDir dir;
  const std::string att = dir / "a.bin";
  test::WriteText(att, "abc");
  EXPECT_FALSE(SendMail("p@example.pl", "T", "B", att, "od@example.pl", "Od", "", "", "127.0.0.1",
                        false, true, "", "", "", static_cast<std::uint16_t>(DeadPort())));
  EXPECT_TRUE(std::filesystem::exists(att));

  SmtpSink sink;  // offers no STARTTLS
  SmtpServer s;
  s.Host = "127.0.0.1";
  s.Port = static_cast<std::uint16_t>(sink.port());
  s.RequireTls = true;
  MailMessage m;
  m.FromAddress = "a@example.pl";
  m.To = {"b@example.pl"};
  std::string error;
  EXPECT_FALSE(SmtpSend(s, m, &error));
  s.RequireTls = false;
  s.Host = "127.0.0.1/evil";
  EXPECT_FALSE(SmtpSend(s, m, &error));
  EXPECT_EQ(sink.WaitMessages(1, 200).size(), 0u);
}

}  // namespace
}  // namespace orv
