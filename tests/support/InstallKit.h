#pragma once
// Installers for the installer's tests: a payload made by the outside builder
// (install/testdata/make_payload.py) or by our packer, behind a small program image, and
// stand-in programs that record the arguments they were started with.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace orv::test {

inline std::string MakePayloadScript() { return SourceDir() + "install/testdata/make_payload.py"; }

// The JSON string literal of a text.
inline std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Builds a payload from a JSON spec (see make_payload.py) into out; true on success.
inline bool BuildSpecPayload(const TempDir& dir, const std::string& spec, const std::string& out) {
  const std::string file = dir.path() + "spec.json";
  WriteText(file, spec);
  std::string output;
  return RunPythonFile(MakePayloadScript(), {"spec", file, out}, &output) == 0;
}

// A stand-in program: a shell script that writes its arguments, one a line, to "<itself>.args"
// and ends with the given status.
inline void WriteStandIn(const std::string& path, int status = 0) {
  WriteText(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit " + std::to_string(status) + "\n");
  ::chmod(path.c_str(), 0755);
}

// systemd's own check of a unit written into a prepared root. The unit names the final system's
// files, which exist here only under the root, so a copy of it that names them under the root is
// checked (ExecStart's program must exist).
inline int VerifyUnitInRoot(const std::string& unit, const std::string& root, std::string* out) {
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  std::string text = ReadText(unit);
  for (const std::string key : {"ExecStart=\"", "WorkingDirectory="}) {
    const std::size_t at = text.find(key);
    if (at != std::string::npos) text.insert(at + key.size(), r);
  }
  TempDir d;
  const std::string copy = d.path() + std::filesystem::path(unit).filename().string();
  WriteText(copy, text);
  return RunCommand("systemd-analyze verify " + ShellQuote(copy) + " 2>&1", out);
}

// The files under root whose bytes name the root itself: an installation into a root writes the
// final system's paths into what it installs.
inline std::vector<std::string> FilesNamingTheRoot(const std::string& root) {
  std::string r = root;
  while (!r.empty() && r.back() == '/') r.pop_back();
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(r)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    if (ReadText(e.path().string()).find(r) != std::string::npos) out.push_back(e.path().string());
  }
  return out;
}

// The update server of the tests: python's file server (install/testdata/update_server.py) on a
// free loopback port, serving a folder; with chunked, files go out in chunked encoding.
class UpdateServer {
 public:
  explicit UpdateServer(const std::string& root, bool chunked = false) {
    const std::string portFile = dir_ / "port";
    std::string out;
    RunCommand("/usr/bin/python3 " + ShellQuote(SourceDir() + "install/testdata/update_server.py") + " " +
                   ShellQuote(root) + " " + portFile + (chunked ? " --chunked" : "") + " >/dev/null 2>&1 & echo $!",
               &out);
    pid_ = std::atoi(out.c_str());
    for (int i = 0; i < 3000 && !std::filesystem::exists(portFile); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    port_ = std::atoi(ReadText(portFile).c_str());
  }
  ~UpdateServer() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  TempDir dir_;
  int pid_ = 0;
  int port_ = 0;
};

}  // namespace orv::test
