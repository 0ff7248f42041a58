#include "install/UUpdateCheck.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/Paths.h"

#ifndef ORV_UPDATE_HOST
#define ORV_UPDATE_HOST ""
#endif
#ifndef ORV_UPDATE_PUBLIC_KEY
#define ORV_UPDATE_PUBLIC_KEY ""
#endif

extern char** environ;

namespace orv {
namespace {

constexpr char kVersionPath[] = "/pub/parvo11/Version.txt";
constexpr char kSetupPath[] = "/pub/parvo11/setup.exe";
constexpr char kSignatureSuffix[] = ".minisig";
constexpr std::size_t kVersionLength = 8;
// A signature file is a few hundred bytes; anything far beyond is not one.
constexpr std::size_t kMaxSignatureBytes = 64 * 1024;

// False when libsodium cannot be used: then no signature passes.
bool InitLibraries() {
  static std::once_flag once;
  static bool sodiumReady = false;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    sodiumReady = sodium_init() >= 0;
  });
  return sodiumReady;
}

std::string UrlOf(const std::string& host, const std::string& path) {
  if (host.rfind("https://", 0) == 0 || host.rfind("http://", 0) == 0) {
    std::string h = host;
    while (!h.empty() && h.back() == '/') h.pop_back();
    return h + path;
  }
  return "http://" + host + path;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One GET. Body bytes go to the sink (false stops the transfer as a failure); progress follows
// the announced length unless the response comes chunked. A response that announces more than
// maxLength is refused before its body.
struct TTransfer {
  std::function<bool(const char*, std::size_t)> sink;
  TUpdateProgress progress;
  std::uint64_t maxLength = UINT64_MAX;
  bool chunked = false;
  long long contentLength = -1;
  int lastPercent = -1;
};

std::size_t OnBody(char* p, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  return t->sink(p, size * n) ? size * n : 0;
}

std::size_t OnHeader(char* p, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const std::string line(p, size * n);
  const std::size_t colon = line.find(':');
  if (colon != std::string::npos) {
    const std::string name = Lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
    if (name == "transfer-encoding" && Lower(value).find("chunked") != std::string::npos) t->chunked = true;
    if (name == "content-length") {
      char* end = nullptr;
      const long long v = std::strtoll(value.c_str(), &end, 10);
      if (end != value.c_str() && *end == '\0') t->contentLength = v;
      if (t->contentLength > 0 && static_cast<std::uint64_t>(t->contentLength) > t->maxLength) return 0;
    }
  }
  return size * n;
}

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<TTransfer*>(user);
  if (t->progress && !t->chunked && t->contentLength > 0) {
    const long long pct = static_cast<long long>(dlnow) * 100 / t->contentLength;
    const int p = static_cast<int>(pct < 0 ? 0 : pct > 100 ? 100 : pct);
    if (p != t->lastPercent) {
      t->lastPercent = p;
      t->progress(p);
    }
  }
  return 0;
}

bool HttpGet(const TUpdateSettings& s, const std::string& path, TTransfer& t) {
  (void)InitLibraries();
  CURL* c = curl_easy_init();
  if (c == nullptr) return false;
  const std::string url = UrlOf(s.UpdateHost, path);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.ConnectTimeoutMs));
  // No byte for the read time-out ends the transfer (curl counts it in whole seconds).
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((s.ReadTimeoutMs + 999) / 1000));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  const CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  return rc == CURLE_OK;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(std::move(l));
    start = end + 1;
  }
  return out;
}

bool Base64(const std::string& text, std::vector<std::uint8_t>& out, std::size_t expect) {
  out.assign(expect + 1, 0);
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  out.resize(len);
  return len == expect;
}

bool ReadFd(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<TMinisignKey> KeyOf(const TUpdateSettings& s) {
  if (s.PublicKey.empty()) return std::nullopt;
  return ParseMinisignPublicKey(s.PublicKey);
}

}  // namespace

std::uint64_t UpdateSizeLimit(const std::string& ownPath) {
  struct stat st {};
  if (::stat(ownPath.c_str(), &st) != 0 || st.st_size <= 0) return TUpdateSettings{}.MaxDownloadBytes;
  return static_cast<std::uint64_t>(st.st_size) * kUpdateSizeFactor;
}

TUpdateSettings UpdateSettingsOfBuild() {
  TUpdateSettings s;
  s.UpdateHost = ORV_UPDATE_HOST;
  s.PublicKey = ORV_UPDATE_PUBLIC_KEY;
  return s;
}

std::optional<TMinisignKey> ParseMinisignPublicKey(const std::string& text) {
  if (!InitLibraries()) return std::nullopt;
  for (const std::string& line : Lines(text)) {
    if (line.empty() || line.rfind("untrusted comment:", 0) == 0) continue;
    std::vector<std::uint8_t> raw;
    if (!Base64(line, raw, 42) || raw[0] != 'E' || raw[1] != 'd') return std::nullopt;
    TMinisignKey k;
    std::memcpy(k.KeyId.data(), raw.data() + 2, 8);
    std::memcpy(k.Key.data(), raw.data() + 10, 32);
    return k;
  }
  return std::nullopt;
}

std::string MinisignKeyIdText(const TMinisignKey& key) {
  // minisign prints the id as a little-endian 64-bit number in hexadecimal, without leading zeros.
  std::uint64_t id = 0;
  for (int i = 7; i >= 0; --i) {
    id = (id << 8) | key.KeyId[static_cast<std::size_t>(i)];
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(id));
  return hex;
}

bool VerifyMinisign(const TMinisignKey& key, const std::string& signature, const void* data,
                    std::size_t len) {
  if (!InitLibraries()) return false;
  const std::vector<std::string> lines = Lines(signature);
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0) return false;
  static constexpr char kTrusted[] = "trusted comment: ";
  if (lines[2].rfind(kTrusted, 0) != 0) return false;
  std::vector<std::uint8_t> sig, global;
  if (!Base64(lines[1], sig, 74) || !Base64(lines[3], global, 64)) return false;
  const bool prehashed = sig[0] == 'E' && sig[1] == 'D';
  const bool legacy = sig[0] == 'E' && sig[1] == 'd';
  if (!prehashed && !legacy) return false;
  if (std::memcmp(sig.data() + 2, key.KeyId.data(), 8) != 0) return false;
  const std::uint8_t* edSig = sig.data() + 10;
  bool ok;
  if (prehashed) {
    std::uint8_t hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, static_cast<const std::uint8_t*>(data), len, nullptr, 0);
    ok = crypto_sign_verify_detached(edSig, hash, sizeof hash, key.Key.data()) == 0;
  } else {
    ok = crypto_sign_verify_detached(edSig, static_cast<const std::uint8_t*>(data), len, key.Key.data()) == 0;
  }
  if (!ok) return false;
  // The trusted comment is bound to the signature by the global signature.
  std::vector<std::uint8_t> signedComment(edSig, edSig + 64);
  const std::string comment = lines[2].substr(sizeof kTrusted - 1);
  signedComment.insert(signedComment.end(), comment.begin(), comment.end());
  return crypto_sign_verify_detached(global.data(), signedComment.data(), signedComment.size(),
                                     key.Key.data()) == 0;
}

std::string OwnVersionText(const std::string& caption) {
  if (caption.size() < 18) return "";
  return caption.substr(18, 8);
}

std::optional<std::string> OfferedVersion(const std::string& versionFile, const std::string& own) {
  if (versionFile.size() < kVersionLength) return std::nullopt;
  const std::string server = versionFile.substr(0, kVersionLength);
  // std::string compares as unsigned bytes: by character code.
  if (server.compare(own) <= 0) return std::nullopt;
  return server;
}

std::optional<std::string> CheckForUpdate(const TUpdateSettings& s, const std::string& own) {
  if (s.UpdateHost.empty() || !KeyOf(s)) return std::nullopt;
  std::string body;
  TTransfer t;
  // Only the first bytes matter; the rest is read and dropped.
  t.sink = [&](const char* p, std::size_t n) {
    if (body.size() < 64) body.append(p, std::min<std::size_t>(n, 64 - body.size()));
    return true;
  };
  if (!HttpGet(s, kVersionPath, t)) return std::nullopt;
  return OfferedVersion(body, own);
}

std::string SetupFileName(const std::string& version) {
  std::string v = version;
  for (char& c : v) {
    const auto u = static_cast<unsigned char>(c);
    if (!(u < 0x80 && (std::isalnum(u) || c == '.' || c == '_' || c == '-'))) c = '_';
  }
  return "Setup_" + v + ".exe";
}

std::optional<TDownloadedUpdate> DownloadUpdate(const TUpdateSettings& s, const std::string& version,
                                                const TUpdateProgress& progress) {
  const std::optional<TMinisignKey> key = KeyOf(s);
  if (s.UpdateHost.empty() || !key) return std::nullopt;
  const char* tmpEnv = std::getenv("TMPDIR");
  std::string tmpl = IncludeTrailingSlash(tmpEnv != nullptr && *tmpEnv == '/' ? tmpEnv : "/tmp") +
                     "parvo-update-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) return std::nullopt;
  TDownloadedUpdate u;
  u.Folder = IncludeTrailingSlash(tmpl);
  u.Path = u.Folder + SetupFileName(version);

  const int fd = ::open(u.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  if (fd < 0) {
    DiscardUpdate(u);
    return std::nullopt;
  }
  TTransfer file;
  file.progress = progress;
  file.maxLength = s.MaxDownloadBytes;
  std::uint64_t received = 0;
  file.sink = [&](const char* p, std::size_t n) {
    // A server that sends more than it announced, or sends chunked without end, stops here.
    received += n;
    return received <= s.MaxDownloadBytes && WriteFully(fd, p, n);
  };
  bool ok = HttpGet(s, kSetupPath, file);
  if (::close(fd) != 0) ok = false;

  TTransfer sig;
  sig.sink = [&](const char* p, std::size_t n) {
    if (u.Signature.size() + n > kMaxSignatureBytes) return false;
    u.Signature.append(p, n);
    return true;
  };
  ok = ok && HttpGet(s, std::string(kSetupPath) + kSignatureSuffix, sig);

  std::string content;
  if (ok) {
    const int rd = ::open(u.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    ok = rd >= 0 && ReadFd(rd, content);
    if (rd >= 0) ::close(rd);
  }
  ok = ok && VerifyMinisign(*key, u.Signature, content.data(), content.size());
  if (!ok) {
    DiscardUpdate(u);
    return std::nullopt;
  }
  return u;
}

bool StartVerifiedUpdate(const TUpdateSettings& s, const TDownloadedUpdate& update) {
  const std::optional<TMinisignKey> key = KeyOf(s);
  if (!key) return false;
  // The descriptor that is checked is the one executed: the file cannot be swapped in between.
  const int fd = ::open(update.Path.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  std::string content;
  if (!ReadFd(fd, content) || !VerifyMinisign(*key, update.Signature, content.data(), content.size())) {
    ::close(fd);
    return false;
  }
  std::string arg0 = update.Path;
  char* argv[] = {arg0.data(), nullptr};
  // A pipe closed by a successful exec tells the start from a failed one without waiting for
  // the program itself.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(fd);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::fexecve(fd, argv, environ);
    const int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(fd);
  ::close(report[1]);
  bool started = pid > 0;
  if (started) {
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    started = n == 0;
    if (!started) ::waitpid(pid, nullptr, 0);
  }
  ::close(report[0]);
  return started;
}

void DiscardUpdate(const TDownloadedUpdate& update) {
  if (!update.Path.empty()) ::unlink(update.Path.c_str());
  if (!update.Folder.empty()) ::rmdir(update.Folder.c_str());
}

}  // namespace orv
