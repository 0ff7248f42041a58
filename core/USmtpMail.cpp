#include "core/USmtpMail.h"

#include <curl/curl.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/UConvert.h"
#include "core/UFiles.h"

namespace orv {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string NoCrLf(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != '\r' && c != '\n') r += c;
  return r;
}

// An envelope address: no line breaks, blanks or angle brackets.
std::string EnvelopeAddress(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t' && c != '<' && c != '>') r += c;
  return r;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// UTF-8 to the mail's character set; a character the set lacks becomes '?'.
std::string ToCharset(std::string_view utf8, const std::string& charset) {
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  std::string out;
  char buf[512];
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Unmappable or invalid: one '?' for the whole UTF-8 character.
      out += '?';
      do {
        ++in;
        --inLeft;
      } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
  }
  iconv_close(cd);
  return out;
}

std::string Base64(std::string_view data, std::size_t lineLen) {
  std::string out;
  std::size_t col = 0;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::uint32_t b0 = static_cast<unsigned char>(data[i]);
    const std::uint32_t b1 = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
    const std::uint32_t b2 = i + 2 < data.size() ? static_cast<unsigned char>(data[i + 2]) : 0;
    const std::uint32_t v = b0 << 16 | b1 << 8 | b2;
    out += kBase64[v >> 18 & 63];
    out += kBase64[v >> 12 & 63];
    out += i + 1 < data.size() ? kBase64[v >> 6 & 63] : '=';
    out += i + 2 < data.size() ? kBase64[v & 63] : '=';
    col += 4;
    if (lineLen && col >= lineLen && i + 3 < data.size()) {
      out += "\r\n";
      col = 0;
    }
  }
  return out;
}

// Quoted-printable of text whose lines are already CR LF separated.
std::string QuotedPrintable(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t eol = text.find("\r\n", pos);
    const bool last = eol == std::string_view::npos;
    if (last) eol = text.size();
    const std::string_view line = text.substr(pos, eol - pos);
    std::size_t col = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      std::string piece;
      const bool trailingBlank = (c == ' ' || c == '\t') && i + 1 == line.size();
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !trailingBlank)) {
        piece = static_cast<char>(c);
      } else {
        piece = "=";
        piece += "0123456789ABCDEF"[c >> 4];
        piece += "0123456789ABCDEF"[c & 15];
      }
      if (col + piece.size() > 75) {
        out += "=\r\n";
        col = 0;
      }
      out += piece;
      col += piece.size();
    }
    if (last) break;
    out += "\r\n";
    pos = eol + 2;
  }
  return out;
}

std::string CrLfLines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

// A header value: plain when ASCII, otherwise encoded words in the mail's character set.
std::string HeaderText(std::string_view utf8, const std::string& charset) {
  const std::string clean = NoCrLf(utf8);
  if (IsAscii(clean)) return clean;
  const std::string bytes = ToCharset(clean, charset);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 45) {
    if (i) out += "\r\n ";
    out += "=?" + charset + "?B?" + Base64(std::string_view(bytes).substr(i, 45), 0) + "?=";
  }
  return out;
}

std::string QuotedName(const std::string& name, const std::string& charset) {
  const std::string clean = NoCrLf(name);
  if (!IsAscii(clean)) return HeaderText(clean, charset);
  std::string q = "\"";
  for (char c : clean) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string Boundary() { return "=_orv_" + MakeRandomId() + MakeRandomId(); }

// The host part of the server's address: a name, an IPv4 address or a bracketed IPv6 address.
bool UrlHost(const std::string& host, std::string& out) {
  if (host.empty()) return false;
  bool colon = false;
  for (char c : host) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
                    c == '_' || c == ':';
    if (!ok) return false;
    colon |= c == ':';
  }
  out = colon ? "[" + host + "]" : host;
  return true;
}

struct Upload {
  const std::string* data;
  std::size_t pos = 0;
};

std::size_t ReadUpload(char* buf, std::size_t size, std::size_t n, void* user) {
  auto* u = static_cast<Upload*>(user);
  const std::size_t len = std::min(size * n, u->data->size() - u->pos);
  std::memcpy(buf, u->data->data() + u->pos, len);
  u->pos += len;
  return len;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* abort = static_cast<const std::atomic<bool>*>(user);
  return abort && abort->load(std::memory_order_acquire) ? 1 : 0;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string MailDate(TDateTime localNow) {
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = ToUnixLocal(localNow);
  std::tm tm{};
  localtime_r(&t, &tm);
  const long off = tm.tm_gmtoff / 60;
  const long a = off < 0 ? -off : off;
  const DateParts p = DecodeDateTime(localNow);
  return std::string(kDays[tm.tm_wday]) + ", " + ZeroPad(p.day, 2) + " " + kMonths[p.month - 1] +
         " " + ZeroPad(p.year, 4) + " " + ZeroPad(p.hour, 2) + ":" + ZeroPad(p.minute, 2) + ":" +
         ZeroPad(p.second, 2) + " " + (off < 0 ? "-" : "+") + ZeroPad(a / 60, 2) +
         ZeroPad(a % 60, 2);
}

std::string BuildMailMessage(const MailMessage& msg, TDateTime localNow) {
  const std::string& cs = msg.Charset;
  std::string h;
  h += "Date: " + MailDate(localNow) + "\r\n";
  h += "From: ";
  if (!msg.FromName.empty()) h += QuotedName(msg.FromName, cs) + " ";
  h += "<" + EnvelopeAddress(msg.FromAddress) + ">\r\n";
  std::string to;
  for (const std::string& r : msg.To) {
    const std::string a = EnvelopeAddress(r);
    if (a.empty()) continue;
    if (!to.empty()) to += ",\r\n ";
    to += a;
  }
  h += "To: " + to + "\r\n";
  h += "Subject: " + HeaderText(msg.Subject, cs) + "\r\n";
  h += "Message-ID: <" + MakeRandomId() + "." + MakeRandomId() + "@orvanta>\r\n";
  h += "MIME-Version: 1.0\r\n";

  const std::string textPart = "Content-Type: text/plain; charset=" + cs +
                               "\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
                               QuotedPrintable(CrLfLines(ToCharset(msg.Body, cs)));
  std::error_code ec;
  const bool attach = !msg.AttachPath.empty() && std::filesystem::is_regular_file(msg.AttachPath, ec);
  if (!attach) return h + textPart;

  std::ifstream f(msg.AttachPath, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::string name = NoCrLf(std::filesystem::path(msg.AttachPath).filename().string());
  std::string disp;
  if (IsAscii(name) && name.find('"') == std::string::npos) {
    disp = "filename=\"" + name + "\"";
  } else {
    disp = "filename*=UTF-8''";
    for (unsigned char c : name) {
      if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
        disp += static_cast<char>(c);
      } else {
        disp += '%';
        disp += "0123456789ABCDEF"[c >> 4];
        disp += "0123456789ABCDEF"[c & 15];
      }
    }
  }
  const std::string b = Boundary();
  h += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
  h += "This is a multi-part message in MIME format.\r\n";
  h += "--" + b + "\r\n" + textPart + "\r\n";
  h += "--" + b + "\r\n";
  h += "Content-Type: application/octet-stream\r\n";
  h += "Content-Transfer-Encoding: base64\r\n";
  h += "Content-Disposition: attachment; " + disp + "\r\n\r\n";
  h += Base64(data, 76) + "\r\n";
  h += "--" + b + "--\r\n";
  return h;
}

bool SmtpSend(const SmtpServer& server, const MailMessage& msg, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string host;
  if (!UrlHost(server.Host, host)) return fail("Niepoprawny adres serwera poczty");
  curl_slist* rcpt = nullptr;
  for (const std::string& r : msg.To) {
    const std::string a = EnvelopeAddress(r);
    if (!a.empty()) rcpt = curl_slist_append(rcpt, ("<" + a + ">").c_str());
  }
  if (!rcpt) return fail("Brak adresata");

  GlobalInit();
  CURL* c = curl_easy_init();
  if (!c) {
    curl_slist_free_all(rcpt);
    return fail("curl_easy_init");
  }
  const std::string payload = BuildMailMessage(msg, Now());
  Upload up{&payload};
  char errbuf[CURL_ERROR_SIZE] = {};
  const std::string url = "smtp://" + host + ":" + std::to_string(server.Port);
  const std::string from = "<" + EnvelopeAddress(msg.FromAddress) + ">";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &up);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(payload.size()));
  if (server.RequireTls) {
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!server.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, server.CaFile.c_str());
  } else {
    // Opportunistic: encrypted when offered, never refused for the certificate.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (server.Authentication) {
    curl_easy_setopt(c, CURLOPT_USERNAME, server.Username.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, server.Password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(server.ConnectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<std::uint32_t>(1, server.ReadTimeoutMs / 1000)));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  if (server.Abort) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(server.Abort));
  }
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  curl_slist_free_all(rcpt);
  if (rc != CURLE_OK) return fail(NoCrLf(errbuf[0] ? errbuf : curl_easy_strerror(rc)));
  return true;
}

bool SendMail(const std::string& DoEMail, const std::string& Subject, const std::string& Body,
              const std::string& Attach, const std::string& OdEMail, const std::string& Name,
              const std::string& Username, const std::string& Password, const std::string& Host,
              bool Authentication, bool EraseAttach, const std::string& DoEmail1,
              const std::string& DoEmail2, const std::string& DoEmail3, std::uint16_t Port) {
  MailMessage m;
  m.FromAddress = OdEMail;
  m.FromName = Name;
  m.Subject = Subject;
  m.Body = Body;
  m.AttachPath = Attach;
  m.To.push_back(DoEMail);
  if (!DoEmail1.empty()) {
    m.To.push_back(DoEmail1);
    if (!DoEmail2.empty()) {
      m.To.push_back(DoEmail2);
      if (!DoEmail3.empty()) m.To.push_back(DoEmail3);
    }
  }
  SmtpServer s;
  s.Host = Host;
  s.Port = Port;
  s.Username = Username;
  s.Password = Password;
  s.Authentication = Authentication;
  if (!SmtpSend(s, m, nullptr)) return false;
  std::error_code ec;
  if (EraseAttach && !Attach.empty() && std::filesystem::exists(Attach, ec)) DeleteFileRetry(Attach);
  return true;
}

}  // namespace orv
