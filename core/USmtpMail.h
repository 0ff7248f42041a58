#pragma once
// Sending one e-mail over SMTP (libcurl): a plain-text body, recipients and at most one attached
// file. Used by the event log and by the register's and the client server's mails.
// STARTTLS is used whenever the server offers it. Where TLS is only taken when offered, the
// server's certificate is not checked: such a mail would otherwise go in plain text, which is no
// safer, and servers with self-made certificates keep getting their mail. Where TLS is required,
// the certificate is checked and a mail to a server that cannot show a trusted one is refused.
// Header values are stripped of CR and LF.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/DateTime.h"

namespace orv {

struct SmtpServer {
  std::string Host;
  std::uint16_t Port = 25;
  std::string Username;
  std::string Password;
  bool Authentication = false;  // log in with Username and Password
  bool RequireTls = false;      // refuse to send unless STARTTLS succeeds with a trusted certificate
  std::string CaFile;           // certificates trusted when TLS is required; empty: the system's
  std::uint32_t ConnectTimeoutMs = 30000;
  std::uint32_t ReadTimeoutMs = 30000;  // longest silence of the server
  // When set and true, a transfer in progress ends at once (the shut-down of its thread).
  const std::atomic<bool>* Abort = nullptr;
};

struct MailMessage {
  std::string FromAddress;
  std::string FromName;
  std::vector<std::string> To;  // empty entries are skipped
  std::string Subject;          // UTF-8
  std::string Body;             // UTF-8, lines separated by LF or CR LF
  std::string AttachPath;       // a file to attach; empty or missing: none
  std::string Charset = "ISO-8859-2";
};

// The message as sent: headers and MIME body. Date is the given local time with the UTC offset in
// force at that moment.
std::string BuildMailMessage(const MailMessage& msg, TDateTime localNow);
// RFC 5322 date of a local date-time: "Mon, 01 Jul 2024 12:00:00 +0200".
std::string MailDate(TDateTime localNow);

// Sends one message. True when the server accepted it; otherwise false with the reason in error.
[[nodiscard]] bool SmtpSend(const SmtpServer& server, const MailMessage& msg, std::string* error);

// The mail of the register and of the client server: recipients DoEMail, then DoEmail1, DoEmail2
// and DoEmail3 each only when not empty and the one before it was used. With EraseAttach the
// attached file is deleted after a successful send.
[[nodiscard]] bool SendMail(const std::string& DoEMail, const std::string& Subject,
                            const std::string& Body, const std::string& Attach,
                            const std::string& OdEMail, const std::string& Name,
                            const std::string& Username, const std::string& Password,
                            const std::string& Host, bool Authentication, bool EraseAttach,
                            const std::string& DoEmail1, const std::string& DoEmail2,
                            const std::string& DoEmail3, std::uint16_t Port);

}  // namespace orv
