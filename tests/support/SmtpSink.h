#pragma once
// Test fixture: a real SMTP server (Debian's python3-aiosmtpd) on a free loopback port, started
// for the test and stopped at its end, keeping every message it receives. It can offer STARTTLS
// with a self-signed certificate made at its start (openssl).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace orv::test {

class SmtpSink {
 public:
  enum class Tls { None, StartTls };

  // With a login and password the server requires them. A fixed port (0: a free one) is for
  // tests that run in a network namespace of their own.
  explicit SmtpSink(const std::string& login = "", const std::string& password = "",
                    Tls tls = Tls::None, int fixedPort = 0) {
    const std::string script = SourceDir() + "core/testdata/smtp_sink.py";
    std::vector<std::string> args = {"/usr/bin/python3", script};
    if (tls == Tls::StartTls) args.push_back("--starttls");
    if (fixedPort > 0) args.push_back("--port=" + std::to_string(fixedPort));
    args.insert(args.end(), {dir_.path(), dir_ / "port"});
    if (!login.empty()) {
      args.push_back(login);
      args.push_back(password);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 200 && pid_ > 0 && !std::filesystem::exists(dir_ / "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (std::filesystem::exists(dir_ / "port")) port_ = std::stoi(ReadText(dir_ / "port"));
  }
  ~SmtpSink() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st;
      ::waitpid(pid_, &st, 0);
    }
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  int port() const { return port_; }
  // The server's self-signed certificate (with Tls::StartTls).
  std::string certificate() const { return dir_ / "cert.pem"; }

  // The stored messages, oldest first, waiting up to timeoutMs for at least `count` of them.
  std::vector<std::string> WaitMessages(std::size_t count, int timeoutMs = 10000) const {
    std::vector<std::string> found;
    for (int waited = 0;; waited += 20) {
      found.clear();
      for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().extension() == ".env") found.push_back(e.path().stem().string());
      if (found.size() >= count || waited >= timeoutMs) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(found.begin(), found.end());
    for (auto& f : found) f = dir_ / f;
    return found;
  }

  // Envelope ("from", "to", "login", "tls") and the parsed message ("from", "to", "subject", "date",
  // "body_hex", "body_charset", "attach_name", "attach_hex"); envelope keys are prefixed "env_".
  static std::map<std::string, std::string> Info(const std::string& base) {
    std::map<std::string, std::string> m;
    auto parse = [&m](const std::string& text, const std::string& prefix) {
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) m[prefix + line.substr(0, eq)] = line.substr(eq + 1);
      }
    };
    parse(ReadText(base + ".env"), "env_");
    std::string out;
    RunPythonFile(SourceDir() + "core/testdata/mail_info.py", {base + ".eml"}, &out);
    parse(out, "");
    return m;
  }
  static std::string RawMessage(const std::string& base) { return ReadText(base + ".eml"); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

inline std::string Hex(std::string_view bytes) {
  static constexpr char k[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += k[c >> 4];
    s += k[c & 15];
  }
  return s;
}

}  // namespace orv::test
